import { ElMessage, ElMessageBox } from 'element-plus'
import type { Preset, PresetStore } from './presets'

type Translate = (key: string, values?: Record<string, unknown>) => string

/** Deletes a preset after the user confirms; declining ends silently. */
export async function confirmDeletePreset(store: PresetStore, preset: Preset, t: Translate): Promise<void> {
  try {
    await ElMessageBox.confirm(t('preset.confirmDelete', { name: preset.name }), t('common.confirm'), {
      type: 'warning',
      confirmButtonText: t('common.confirm'),
      cancelButtonText: t('common.cancel'),
    })
  } catch {
    return
  }
  store.deletePreset(preset.id)
  ElMessage.success(t('preset.deleted'))
}
