import type { App } from 'vue'
import {
  ArrowDown,
  Close,
  Document,
  Download,
  Edit,
  EditPen,
  Folder,
  FolderOpened,
  Link,
  Lock,
  Moon,
  Search,
  Sunny,
  Timer,
  User,
  WarningFilled,
} from '@element-plus/icons-vue'

/** The kit's icons every view may use by name. */
export const SHARED_ICONS = {
  Timer,
  Folder,
  Document,
  EditPen,
  FolderOpened,
  Close,
  WarningFilled,
  ArrowDown,
  Link,
  User,
  Lock,
  Moon,
  Sunny,
  Search,
  Edit,
  Download,
}

export function registerIcons(app: App): void {
  for (const [name, component] of Object.entries(SHARED_ICONS)) app.component(name, component)
}
