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
import { i18n } from './i18n'
import { createAppRouter } from './router'

document.addEventListener('contextmenu', (event) => event.preventDefault())

const app = createApp(App)
app.use(createPinia())
app.use(createAppRouter())
app.use(i18n)
app.mount('#app')
