// A settings tab's form: read when the tab is mounted, saved only after a read that succeeded (so defaults
// never overwrite what is stored), with the short-lived "saved" mark after a save. A failed read or save is
// handed to `fail`, the settings screen's banner.
import { computed, onMounted, ref } from 'vue'
import { errorDetail, errorText } from '../../api/invoke'
import { useFlash } from '../../composables/useFlash'

export interface SettingsFormCalls {
  // Reads the stored values into the tab's fields.
  load: () => Promise<unknown>
  // Stores the fields' values.
  save: () => Promise<unknown>
  // The banner's text and, under it, the back end's sentence naming what it refused ('' for none).
  fail: (text: string, detail: string) => void
  // Whether a save may be sent at all besides the read having succeeded (a logged-in caller, say).
  ready?: () => boolean
  // The banner's text for a refused save; the refusal's own text by default.
  saveError?: (error: unknown) => string
}

export function useSettingsForm(calls: SettingsFormCalls) {
  const loading = ref(false)
  const loaded = ref(false)
  const saving = ref(false)
  const flash = useFlash(2500)
  const saved = computed(() => flash.text.value !== '')

  onMounted(async () => {
    loading.value = true
    try {
      await calls.load()
      loaded.value = true
    } catch (e) {
      calls.fail(errorText(e), errorDetail(e))
    } finally {
      loading.value = false
    }
  })

  async function save(): Promise<void> {
    if (!loaded.value || !(calls.ready?.() ?? true)) return
    saving.value = true
    flash.clear()
    try {
      await calls.save()
      flash.show('saved')
    } catch (e) {
      calls.fail(calls.saveError ? calls.saveError(e) : errorText(e), errorDetail(e))
    } finally {
      saving.value = false
    }
  }

  return { loading, loaded, saving, saved, save }
}
