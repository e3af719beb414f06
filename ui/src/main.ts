// The front end's entry: creates the application and mounts it into #app. The shell, router and screens
// are added here as they arrive; for now the application renders nothing.
import { createApp, defineComponent } from 'vue'

const App = defineComponent({ name: 'VarnoApp', render: () => null })

createApp(App).mount('#app')
