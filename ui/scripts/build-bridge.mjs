// Compiles the desktop bridge (src/bridge/bridge.ts) into the one classic script the program injects into
// its page: types stripped, wrapped in a function so that nothing leaks into the page's scope. The C++
// build embeds the result (src/platform/embed_text.cmake); the page's own build never includes it.
//   node scripts/build-bridge.mjs <output file>
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { URL, fileURLToPath } from 'node:url'
import process from 'node:process'
import { transformWithEsbuild } from 'vite'

const output = process.argv[2]
if (!output) {
  process.stderr.write('usage: node scripts/build-bridge.mjs <output file>\n')
  process.exit(2)
}
const source = fileURLToPath(new URL('../src/bridge/bridge.ts', import.meta.url))
const { code } = await transformWithEsbuild(readFileSync(source, 'utf8'), source, {
  loader: 'ts',
  format: 'iife',
  target: 'es2022',
  legalComments: 'none',
})
// The same script leaves the file's time alone, so the program does not relink after every page build.
if (!existsSync(output) || readFileSync(output, 'utf8') !== code) writeFileSync(output, code)
