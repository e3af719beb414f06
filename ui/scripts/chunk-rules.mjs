// What the chunk check holds the built front end to, as functions over the built files' texts: the index
// script's size budget, no chart library in it, no other chunk loaded with it at start, and no file that
// makes the page reach for the network. check-chunks.mjs runs them over a dist folder.
import { brotliCompressSync, constants } from 'node:zlib'

// Bytes, in the kB of Vite's own report (1000 bytes).
export const defaultLimits = { indexRaw: 300_000, indexBrotli: 90_000 }

// Compressed as the program's asset table stores it.
export function brotliSize(bytes) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: 11,
      [constants.BROTLI_PARAM_LGWIN]: 22,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length
}

// The module scripts the entry document starts, as it names them ("/assets/index-….js").
export function entryScripts(html) {
  const scripts = []
  for (const [tag] of withoutHtmlComments(html).matchAll(/<script\b[^>]*>/gi)) {
    if (!/\btype\s*=\s*["']?module\b/i.test(tag)) continue
    const src = /\bsrc\s*=\s*["']?([^"'\s>]+)/i.exec(tag)
    if (src) scripts.push(src[1])
  }
  return scripts
}

// Error texts of Chart.js's core that survive minification and tree shaking.
const chartTells = [/Failed to create chart: can't acquire context/, /Canvas is already in use\. Chart with ID/]

export function holdsChartLibrary(js) {
  return chartTells.some((tell) => tell.test(js))
}

// The other chunks a script imports before it runs (static imports and re-exports, not import()); chunks
// name each other by relative paths.
export function staticImports(js) {
  const pattern = /(?:^|[;})\s])(?:import|export)\s*(?:[\w$*{},\s]*?\bfrom\s*)?(["'])(\.\.?\/[^"'\n]+)\1/g
  return [...js.matchAll(pattern)].map((m) => m[2])
}

// ---- network loads ----

const remote = String.raw`(?:https?:)?\/\/[^\s"'\`)\\>]+`
const q = String.raw`\\?["'\`]?`

// Where a URL in a stylesheet is fetched: url(…) and @import.
const cssLoads = [
  new RegExp(String.raw`\burl\(\s*${q}\s*(${remote})`, 'gi'),
  new RegExp(String.raw`@import\s+(?:url\(\s*)?${q}\s*(${remote})`, 'gi'),
]
// Elements that fetch what their source attribute names (a link of any kind: stylesheet, preconnect,
// preload, icon). Anchors only navigate, and the window refuses that anyway.
const htmlLoads = [
  new RegExp(
    String.raw`<(?:link|script|img|iframe|source|video|audio|track|embed|object|image|use|input)\b[^>]*?\s(?:src|href|srcset|data|poster|xlink:href)\s*=\s*${q}\s*(${remote})`,
    'gi',
  ),
]
// What a script fetches: imports, fetch(), element sources set from code or in a compiled template.
const jsLoads = [
  new RegExp(String.raw`\b(?:import|from)\s*["'\`](${remote})`, 'g'),
  new RegExp(String.raw`\bimport\s*\(\s*["'\`](${remote})`, 'g'),
  new RegExp(String.raw`\bfetch\s*\(\s*["'\`](${remote})`, 'g'),
  new RegExp(String.raw`\.open\(\s*["'\`]\w+["'\`]\s*,\s*["'\`](${remote})`, 'g'),
  new RegExp(String.raw`\.(?:src|href)\s*=\s*["'\`](${remote})`, 'g'),
  new RegExp(String.raw`["']?\b(?:src|srcset|poster)["']?\s*:\s*["'\`](${remote})`, 'g'),
]

function withoutHtmlComments(text) {
  return text.replace(/<!--[\s\S]*?-->/g, '')
}
function withoutCssComments(text) {
  return text.replace(/\/\*[\s\S]*?\*\//g, '')
}
// Only comments that open a line (licence banners, legal comments): inside minified code "/*" is as
// likely a string or a regular expression.
function withoutLeadingJsComments(text) {
  return text.replace(/^[ \t]*\/\*[\s\S]*?\*\//gm, '').replace(/^[ \t]*\/\/.*$/gm, '')
}

// The URLs in order of their place in the text, each once (an @import of a url() is both patterns).
function matches(patterns, text) {
  const found = new Map()
  for (const pattern of patterns)
    for (const m of text.matchAll(pattern)) found.set(m.index + m[0].length - m[1].length, m[1])
  return [...found].sort(([a], [b]) => a - b).map(([, url]) => url)
}

// The remote URLs a built file would make the page load, by the file's extension; [] for files that
// cannot name one (fonts, images other than SVG).
export function networkLoads(path, text) {
  const ext = /\.([a-z0-9]+)$/i.exec(path)?.[1].toLowerCase()
  if (ext === 'html' || ext === 'svg') return matches([...htmlLoads, ...cssLoads], withoutHtmlComments(text))
  if (ext === 'css') return matches(cssLoads, withoutCssComments(text))
  if (ext === 'js' || ext === 'mjs') return matches([...jsLoads, ...cssLoads, ...htmlLoads], withoutLeadingJsComments(text))
  return []
}

// ---- the whole build ----

const textFile = /\.(?:html|svg|css|m?js)$/i

// files: Map of the path below the dist folder ("index.html", "assets/index-….js") to its bytes.
// Answers the size rows of every script and stylesheet, the index script's path, and the failures.
export function checkBuild(files, limits = defaultLimits) {
  const failures = []
  const rows = [...files]
    .filter(([path]) => /\.(?:m?js|css)$/i.test(path))
    .map(([path, bytes]) => ({ path, raw: bytes.length, brotli: brotliSize(bytes) }))

  const html = files.get('index.html')
  const entries = html ? entryScripts(html.toString('utf8')).map((src) => src.replace(/^\//, '')) : []
  if (!html) failures.push('index.html is missing')
  else if (entries.length !== 1) failures.push(`index.html starts ${entries.length} module scripts, not one`)
  const index = entries.length === 1 ? entries[0] : undefined
  const indexRow = rows.find((row) => row.path === index)
  if (index && !indexRow) failures.push(`the index script ${index} is missing`)

  if (indexRow) {
    const js = files.get(index).toString('utf8')
    if (indexRow.raw > limits.indexRaw)
      failures.push(`${index}: ${kB(indexRow.raw)} raw, over the budget of ${kB(limits.indexRaw)}`)
    if (indexRow.brotli > limits.indexBrotli)
      failures.push(`${index}: ${kB(indexRow.brotli)} Brotli, over the budget of ${kB(limits.indexBrotli)}`)
    if (holdsChartLibrary(js)) failures.push(`${index}: holds the chart library, which belongs to the reports screen`)
    // Every other chunk, the window module's included, loads only when a screen or the shell asks for it.
    for (const dep of staticImports(js))
      failures.push(`${index}: imports ${dep.replace(/^\.\//, '')} statically, so it loads at start`)
  }

  for (const [path, bytes] of files) {
    if (!textFile.test(path)) continue
    for (const url of networkLoads(path, bytes.toString('utf8')))
      failures.push(`${path}: the page would load ${url} from the network`)
  }
  return { rows, index, failures }
}

export function kB(bytes) {
  return `${(bytes / 1000).toFixed(1)} kB`
}
