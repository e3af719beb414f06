// Build of the front end: assets under /assets with hashed names, served from the root of the program's
// own origin. The output folder is chosen by the caller (the CMake build passes --outDir). `vite` alone
// serves the page for the development loop (see the README).
import { writeFileSync } from 'node:fs'
import { relative, resolve } from 'node:path'
import process from 'node:process'
import { fileURLToPath } from 'node:url'
import { defineConfig, type HtmlTagDescriptor, type Plugin, type Rollup } from 'vite'
import vue from '@vitejs/plugin-vue'

const srcDir = fileURLToPath(new URL('./src/', import.meta.url)).replaceAll('\\', '/')

// The shared modules, each a chunk of its own under this name, by path below src/. The screens get theirs
// from the router's lazy imports (named after their files).
const sharedChunks: [chunk: string, match: (path: string) => boolean][] = [
  ['money', (p) => p === 'lib/money.ts'],
  ['catalog', (p) => p === 'api/catalog.ts'],
  ['inventory', (p) => p === 'api/inventory.ts'],
  // The printing calls and the store settings' calls beside them (the receipt needs both).
  ['print', (p) => p === 'api/print.ts'],
  // The sale detail with its return dialog and the sales and returns calls, for the sales and reports screens.
  [
    'HistorySaleModal',
    (p) => p.startsWith('components/history/') || p === 'api/sales.ts' || p === 'api/returns.ts',
  ],
  // Imported on demand only, so it stays out of the index chunk.
  ['window', (p) => p === 'desktop/window.ts'],
]

function sharedChunkOf(id: string): string | undefined {
  // A single-file component's parts (its styles) are ids with a query behind the file's path.
  const file = id.split('?')[0].replaceAll('\\', '/')
  if (!file.startsWith(srcDir)) return undefined
  const path = file.slice(srcDir.length)
  return sharedChunks.find(([, match]) => match(path))?.[0]
}

// A manual chunk takes along every module it imports that no other manual chunk holds: the libraries that
// the index and a shared module both import (vue, the command wrapper, the catalogs) would move into the
// shared chunk, and the index would load it at start. So everything the entry imports statically is named
// into the index chunk first, as it would be without the split.
type ModuleGraph = Parameters<Rollup.GetManualChunk>[1]
// One set per bundle: Rollup hands every call of one bundle the same graph object.
const indexModules = new WeakMap<ModuleGraph, Set<string>>()

function indexModulesOf(graph: ModuleGraph): Set<string> {
  let ids = indexModules.get(graph)
  if (ids) return ids
  ids = new Set<string>()
  const pending = [...graph.getModuleIds()].filter((id) => graph.getModuleInfo(id)?.isEntry)
  for (let id = pending.pop(); id !== undefined; id = pending.pop()) {
    if (ids.has(id) || sharedChunkOf(id)) continue
    ids.add(id)
    pending.push(...(graph.getModuleInfo(id)?.importedIds ?? []))
  }
  indexModules.set(graph, ids)
  return ids
}

// What a shared module imports beyond the index goes into its chunk with it (the return dialog and the
// sale's view helpers into the sale detail's).
function chunkOf(id: string, graph: ModuleGraph): string | undefined {
  return sharedChunkOf(id) ?? (indexModulesOf(graph).has(id) ? 'index' : undefined)
}

// Code that two screens share and no name above claims gets a chunk of its own, named by Rollup after
// one of its modules; one named like a chunk above (lib/inventory.ts) is told apart by a prefix, and so is
// its stylesheet, which Vite names after the chunk (chunk names come before the stylesheets).
const claimedNames = new Set(['index', ...sharedChunks.map(([chunk]) => chunk)])
const prefixedNames = new Set<string>()

function chunkFileName(chunk: Rollup.PreRenderedChunk): string {
  const claimant = chunk.isEntry || chunk.moduleIds.some((id) => sharedChunkOf(id) === chunk.name)
  if (!claimedNames.has(chunk.name) || claimant) return 'assets/[name]-[hash].js'
  prefixedNames.add(chunk.name)
  return 'assets/shared-[name]-[hash].js'
}

function assetFileName(asset: Rollup.PreRenderedAsset): string {
  const stylesheetOf = asset.names.find((name) => name.endsWith('.css'))?.slice(0, -'.css'.length)
  const prefix = stylesheetOf && prefixedNames.has(stylesheetOf) ? 'shared-' : ''
  return `assets/${prefix}[name]-[hash][extname]`
}

// Every start shows the login screen first, and the router shows a view only once its stylesheets are in,
// so the entry document links the login screen's stylesheet beside the index's. Its module and faces are
// not preloaded: the web engine fetches a custom scheme's module and fonts again when they are used, so a
// preload only doubled the requests (the faces come in before the mount, src/lib/fontFaces.ts).
function preloadLoginScreen(): Plugin {
  return {
    name: 'varno-preload-login-screen',
    apply: 'build',
    transformIndexHtml: {
      order: 'post',
      handler(_html, { bundle }) {
        if (!bundle) return []
        const link = (attrs: Record<string, string | boolean>): HtmlTagDescriptor => ({
          tag: 'link',
          attrs: { ...attrs, crossorigin: true },
          injectTo: 'head',
        })
        const tags: HtmlTagDescriptor[] = []
        for (const file of Object.values(bundle)) {
          if (file.type !== 'chunk' || !file.facadeModuleId?.endsWith('/views/AuthView.vue')) continue
          for (const css of file.viteMetadata?.importedCss ?? []) tags.push(link({ rel: 'stylesheet', href: `/${css}` }))
        }
        return tags
      },
    },
  }
}

// The npm packages the bundle holds: those with code left in a chunk, a stylesheet taken in, or a file
// (a font, an icon) copied among the assets. The build's own tools leave nothing there. Written, as a
// JSON list of the packages' folders below ui/ ("node_modules/vue"), to the file VARNO_BUNDLE_PACKAGES
// names; the package's copyright file carries the notices of exactly these.
const uiDir = fileURLToPath(new URL('./', import.meta.url))

function packageFolderOf(path: string): string | undefined {
  const file = relative(uiDir, resolve(uiDir, path.split('?')[0])).replaceAll('\\', '/')
  return /^(?:.*\/)?node_modules\/(?:@[^/]+\/)?[^/]+(?=\/)/.exec(file)?.[0]
}

function listBundlePackages(): Plugin {
  return {
    name: 'varno-bundle-packages',
    apply: 'build',
    generateBundle(_options, bundle) {
      const out = process.env.VARNO_BUNDLE_PACKAGES
      if (!out) return
      const folders = new Set<string>()
      const add = (path: string) => {
        const folder = packageFolderOf(path)
        if (folder) folders.add(folder)
      }
      for (const file of Object.values(bundle)) {
        if (file.type === 'chunk') {
          for (const [id, m] of Object.entries(file.modules)) if (m.renderedLength > 0 || /\.css($|\?)/.test(id)) add(id)
        } else {
          for (const original of file.originalFileNames) add(original)
        }
      }
      writeFileSync(out, JSON.stringify([...folders].sort(), null, 2) + '\n')
    },
  }
}

export default defineConfig({
  plugins: [vue(), preloadLoginScreen(), listBundlePackages()],
  base: '/',
  // vue-i18n's build flags: the catalogs are compiled by our own compiler (src/i18n) and only the
  // Composition API is used, so the library's message compiler and legacy API stay out of the bundle
  // (about 40 KB of the entry module the page parses at every start).
  define: {
    __VUE_I18N_FULL_INSTALL__: true,
    __VUE_I18N_LEGACY_API__: false,
    __INTLIFY_DROP_MESSAGE_COMPILER__: true,
    __INTLIFY_JIT_COMPILATION__: true,
  },
  build: {
    assetsDir: 'assets',
    // A screen's import fetches the screen's own module; a module-preload link of it beside the import made
    // the web engine fetch it twice (it keeps no cache for the program's scheme), so only the modules the
    // screen imports are preloaded.
    modulePreload: {
      resolveDependencies: (imported, deps) => deps.filter((dep) => dep !== imported),
    },
    // Served from the program itself: no network, no size warnings to chase (scripts/check-chunks.mjs
    // holds the index chunk to its budget instead).
    chunkSizeWarningLimit: 2048,
    rollupOptions: {
      output: {
        manualChunks: chunkOf,
        chunkFileNames: chunkFileName,
        assetFileNames: assetFileName,
        // A chunk's exports keep their own names, so the end-to-end tests can call a shared module (money's
        // displayMoney) in the running page; it costs a few bytes per shared name.
        minifyInternalExports: false,
      },
    },
  },
  // The development loop: the program (with --automation and VARNO_DEV_SERVER) loads the page from here
  // and accepts calls from exactly this origin, so the address must not wander to another port.
  server: {
    host: '127.0.0.1',
    port: 5173,
    strictPort: true,
  },
})
