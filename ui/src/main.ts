// The front end's entry: no context menu anywhere in the window, then the application with its stores,
// router and message catalogs, mounted into #app. Installing the router starts the first navigation.
import { createPinia } from 'pinia'
import { createApp } from 'vue'
import 'primeicons/primeicons.css'
import './styles/fonts.css'
import './styles/tokens.css'
import './styles/global.css'
import './styles/layout.css'
import App from './App.vue'
import { getTimeZone } from './api/timeZone'
import { i18n, markDocumentLanguage } from './i18n'
import { loadFirstScreenFaces } from './lib/fontFaces'
import { setSystemZone } from './lib/localTime'
import { createAppRouter } from './router'

document.addEventListener('contextmenu', (event) => event.preventDefault())
markDocumentLanguage()

// Every local time on screen follows the zone the back end reads from the system, so that table comes
// first; without it times are shown in UTC, never by the web engine's own zone data.
async function loadSystemZone(): Promise<void> {
  try {
    if (!setSystemZone(await getTimeZone())) console.error('[Time] malformed time zone answer; showing UTC')
  } catch (error) {
    console.error('[Time] the system time zone could not be read; showing UTC', error)
  }
}

// The zone and the first screen's faces are asked for together; the application mounts when both are in.
const faces = loadFirstScreenFaces(document.fonts, { setTimeout: (callback, ms) => window.setTimeout(callback, ms) })
void Promise.all([loadSystemZone(), faces]).then(() => {
  const app = createApp(App)
  app.use(createPinia())
  app.use(createAppRouter())
  app.use(i18n)
  app.mount('#app')
})
