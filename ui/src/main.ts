// The front end's entry: no context menu anywhere in the window, then the application with its stores,
// router and message catalogs, mounted into #app. Installing the router starts the first navigation.
import { createPinia } from 'pinia'
import { createApp, h, shallowRef, type App as VueApp } from 'vue'
import 'primeicons/primeicons.css'
import './styles/fonts.css'
import './styles/tokens.css'
import './styles/global.css'
import './styles/layout.css'
import App from './App.vue'
import { getTimeZone } from './api/timeZone'
import StartupNotice from './components/startup/StartupNotice.vue'
import { NOTICES, onShellNotice } from './desktop/notices'
import { createCatalogI18n, i18n, markDocumentLanguage, storedLocale } from './i18n'
import { FIRST_SCREEN_FACES_IN, loadFirstScreenFaces } from './lib/fontFaces'
import { loginPrefetch } from './lib/loginPrefetch'
import { setSystemZone } from './lib/localTime'
import { waitForStartup, type StartupStatus, type StartupStep } from './lib/startupWait'
import { createAppRouter, loadFirstScreen } from './router'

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

// The program's start-up runs beside the window: until it is done the page asks it for nothing of the
// shop's and shows, once a step has lasted a second, what it waits for (in a small application of its own,
// with its own catalogs, gone before the real one mounts).
function waitForProgram(): Promise<void> {
  const bridge = window.varno
  if (!bridge) return Promise.resolve()
  const step = shallowRef<StartupStep | null>(null)
  let notice: VueApp | null = null
  return waitForStartup({
    status: () => bridge.framework('startup.status') as Promise<StartupStatus>,
    onChanged: (handler) => onShellNotice(NOTICES.startupChanged, handler),
    show(next) {
      step.value = next
      if (!next || notice) return
      notice = createApp({ render: () => h(StartupNotice, { step: step.value }) })
      notice.use(createCatalogI18n(storedLocale()))
      notice.mount('#app')
    },
    setTimeout: (callback, ms) => window.setTimeout(callback, ms),
    clearTimeout: (handle) => window.clearTimeout(handle as number),
  }).then(() => notice?.unmount())
}

// Everything the first screen needs is asked for at once, each beside the others: the zone, the end of the
// start-up, the first screen's faces and its module (every start shows the login screen first, so its
// module is fetched and compiled while the page waits, and the router finds it ready).
const faces = loadFirstScreenFaces(document.fonts, { setTimeout: (callback, ms) => window.setTimeout(callback, ms) })
void faces.then(() => performance.mark('first-faces-in'))
void loadFirstScreen().catch(() => {
  // The router's own import of it fails the navigation and says so.
})

// The application is made while the page waits: installing the router starts the first navigation, to the
// login screen (whose guard asks the back end nothing before a login), so the route is resolved by the mount.
const app = createApp(App)
app.use(createPinia())
app.use(createAppRouter())
app.use(i18n)

// It mounts once the zone and the start are in: the login screen's render then runs while the faces still
// load, and its two reads, asked as soon as the start is over, are answered meanwhile. Until the faces are
// in, the application is kept out of the layout, so that its first layout and paint are already in Inter
// and the icon font, never in the fallback families first.
const programStarted = waitForProgram()
void programStarted.then(() => loginPrefetch.start())
void Promise.all([loadSystemZone(), programStarted]).then(() => {
  const host = document.getElementById('app')
  if (!host) return
  host.classList.add('hidden')
  const shown = faces.then(() => host.classList.remove('hidden'))
  app.provide(FIRST_SCREEN_FACES_IN, shown)
  app.mount(host)
  // For bench/bench_launch.mjs, beside the faces' mark above and the login screen's own.
  performance.mark('app-mounted')
})
