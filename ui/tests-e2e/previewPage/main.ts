// A page that mounts the preview dialog and the export control on their own, signed in to the
// service named by the local store's "apiBaseUrl", for end-to-end runs that do not go through
// the Search view. Tests drive it through window.__harness.
import { createApp } from 'vue'
import { ElMessage, provideGlobalConfig } from 'element-plus'
import 'element-plus/dist/index.css'
import 'element-plus/theme-chalk/dark/css-vars.css'
import { createAppI18n } from '../../shell/i18n'
import { initApiBaseUrl, loadSessionToken, storageCredentialStore } from '../../shell/session'
import HarnessApp from './HarnessApp.vue'

async function start(): Promise<void> {
  const i18n = createAppI18n(localStorage.getItem('locale') ?? 'en')
  initApiBaseUrl()
  await loadSessionToken(storageCredentialStore(sessionStorage))
  const app = createApp(HarnessApp)
  provideGlobalConfig({ zIndex: 10000 }, app, true)
  app.use(ElMessage)
  app.use(i18n)
  app.mount('#app')
}

void start()
