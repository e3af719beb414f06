// The faces the first screen is drawn with, loaded before the application mounts. Without them the
// engine lays the page out first in the stylesheet's fallback families (each of which it looks up among the
// system's fonts, tens of milliseconds on a fresh web process) and then once more when Inter arrives; with
// them the first layout already has Inter and the icon font. A face that fails or takes too long never
// holds the start: the page then renders in the fallback families as it would have.
import type { InjectionKey } from 'vue'

// Resolved once the page shows the first screen, its faces in (the application provides it under this key):
// the frame after it is the first that paints that screen.
export const FIRST_SCREEN_FACES_IN: InjectionKey<Promise<void>> = Symbol('first-screen-faces-in')

// Weights the login screen uses, each asked with a Latin and a Cyrillic sample so both subsets come in.
export const FIRST_SCREEN_FACES = [
  '400 14px Inter',
  '600 14px Inter',
  '700 14px Inter',
  '14px primeicons',
] as const
const SAMPLE_TEXT = 'Aa Бб\ue900'

// Long enough for files served from the program itself, short enough that a stuck load is not noticed.
export const FACES_TIME_LIMIT_MS = 500

export interface FaceLoader {
  load(font: string, text?: string): Promise<unknown>
}

export interface Timer {
  setTimeout(callback: () => void, ms: number): unknown
}

// Resolves once every face has loaded or failed, or when the time limit runs out; it never rejects.
export function loadFirstScreenFaces(fonts: FaceLoader | undefined, timer: Timer): Promise<void> {
  if (!fonts) return Promise.resolve()
  const loads = FIRST_SCREEN_FACES.map((font) => {
    try {
      return fonts.load(font, SAMPLE_TEXT).then(
        () => undefined,
        () => undefined,
      )
    } catch {
      return Promise.resolve()
    }
  })
  const limit = new Promise<void>((resolve) => {
    timer.setTimeout(resolve, FACES_TIME_LIMIT_MS)
  })
  return Promise.race([Promise.all(loads).then(() => undefined), limit])
}
