/** Only the stored value "dark" starts the dark theme. */
export function storedThemeIsDark(stored: string | null): boolean {
  return stored === 'dark'
}

/** The dark theme is the class `dark` on the document's root element; every style keys on it. */
export function applyTheme(dark: boolean, root: HTMLElement = document.documentElement): void {
  root.classList.toggle('dark', dark)
}
