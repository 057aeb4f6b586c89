import { createApp } from 'vue'
import { ElMessage, provideGlobalConfig } from 'element-plus'
import 'element-plus/es/components/base/style/css'
import 'element-plus/es/components/icon/style/css'
import 'element-plus/es/components/message/style/css'
import 'element-plus/theme-chalk/dark/css-vars.css'
import App from './App.vue'
import { createAppI18n } from './i18n'
import { createAppRouter } from './router'
import { initApiBaseUrl, loadSessionToken } from './session'
import { registerIcons } from './icons'
import './theme.css'

/** Popups of the kit start above the navigation bar (2000) and the theme button (3000). */
export const POPUP_Z_INDEX = 10000

async function start(): Promise<void> {
  const i18n = createAppI18n(localStorage.getItem('locale') ?? 'zh')
  const router = createAppRouter()
  const baseUrl = initApiBaseUrl()
  console.log('API Base URL：' + baseUrl)
  await loadSessionToken()

  const app = createApp(App)
  app.use(router)
  provideGlobalConfig({ zIndex: POPUP_Z_INDEX }, app, true)
  app.use(ElMessage)
  app.use(i18n)
  registerIcons(app)
  app.mount('#app')
}

void start()
