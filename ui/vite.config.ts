// Build of the front end: assets under /assets with hashed names, served from the root of the program's
// own origin. The output folder is chosen by the caller (the CMake build passes --outDir).
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'

export default defineConfig({
  plugins: [vue()],
  base: '/',
  build: {
    assetsDir: 'assets',
    // Served from the program itself: no network, no size warnings to chase.
    chunkSizeWarningLimit: 2048,
  },
})
