// The chunk check's rules over small hand-made builds: which URLs count as a network load and which are
// only text, what the index script may hold and import, and the budget (ctest ui.chunk_rules).
import assert from 'node:assert/strict'
import { Buffer } from 'node:buffer'
import { randomBytes } from 'node:crypto'
import { describe, test } from 'node:test'
import { brotliSize, checkBuild, entryScripts, networkLoads, staticImports } from './chunk-rules.mjs'

describe('networkLoads', () => {
  // [name, file, text, the URLs it would load]
  const cases = [
    ['html: remote stylesheet', 'index.html', '<link rel="stylesheet" href="https://fonts.example.com/css2?family=Inter">', ['https://fonts.example.com/css2?family=Inter']],
    ['html: preconnect hint', 'index.html', '<link rel="preconnect" href="https://fonts.example.com" crossorigin>', ['https://fonts.example.com']],
    ['html: remote script, no quotes', 'index.html', '<script type=module src=http://cdn.example.com/x.js></script>', ['http://cdn.example.com/x.js']],
    ['html: protocol-relative image', 'index.html', '<img alt="" src="//img.example.com/a.png">', ['//img.example.com/a.png']],
    ['html: inline style font', 'index.html', '<style>@font-face{src:url(https://f.example.com/i.woff2)}</style>', ['https://f.example.com/i.woff2']],
    ['html: own assets', 'index.html', '<script type="module" crossorigin src="/assets/index-AbCd1234.js"></script><link rel="icon" href="/favicon.svg">', []],
    ['html: commented-out link', 'index.html', '<!-- <link rel="stylesheet" href="https://fonts.example.com/css2"> -->', []],
    ['html: anchor only navigates', 'index.html', '<a href="https://example.com/help">help</a>', []],
    ['svg: namespaces', 'favicon.svg', '<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"><path d="M0 0"/></svg>', []],
    ['svg: remote image', 'favicon.svg', '<svg xmlns="http://www.w3.org/2000/svg"><image href="https://example.com/a.png"/></svg>', ['https://example.com/a.png']],
    ['css: remote font face', 'assets/index-AbCd1234.css', '@font-face{font-family:Inter;src:url("https://f.example.com/inter.woff2") format("woff2")}', ['https://f.example.com/inter.woff2']],
    ['css: @import of a url()', 'assets/index-AbCd1234.css', "@import url('https://fonts.example.com/css2?family=Inter');body{margin:0}", ['https://fonts.example.com/css2?family=Inter']],
    ['css: @import of a string', 'assets/index-AbCd1234.css', '@import "https://fonts.example.com/x.css";', ['https://fonts.example.com/x.css']],
    ['css: licence comment', 'assets/index-AbCd1234.css', '/*! PrimeIcons | https://github.com/primefaces/primeicons | MIT */.pi{font-family:primeicons}', []],
    ['css: commented-out import', 'assets/index-AbCd1234.css', '/* was: @import url("https://fonts.example.com/css2"); */body{margin:0}', []],
    ['css: data URI with a namespace', 'assets/index-AbCd1234.css', `.x{background:url("data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg'%3E%3C/svg%3E")}`, []],
    ['css: own font with a query', 'assets/index-AbCd1234.css', '@font-face{src:url(/assets/primeicons-AbCd1234.eot?#iefix) format("embedded-opentype")}', []],
    ['js: dynamic import', 'assets/index-AbCd1234.js', 'const m=await import("https://cdn.example.com/mod.js");', ['https://cdn.example.com/mod.js']],
    ['js: static import', 'assets/index-AbCd1234.js', 'import{a as b}from"https://cdn.example.com/lib.js";b();', ['https://cdn.example.com/lib.js']],
    ['js: fetch', 'assets/index-AbCd1234.js', "fetch('https://api.example.com/rates').then(r=>r.json())", ['https://api.example.com/rates']],
    ['js: stylesheet link made in code', 'assets/index-AbCd1234.js', 'const l=document.createElement("link");l.rel="stylesheet";l.href="https://fonts.example.com/css2";', ['https://fonts.example.com/css2']],
    ['js: compiled template image', 'assets/PosView-AbCd1234.js', 'n("img",{src:"https://img.example.com/logo.png",alt:""})', ['https://img.example.com/logo.png']],
    ['js: font face in a string', 'assets/index-AbCd1234.js', 'new FontFace("Inter","url(https://f.example.com/i.woff2)")', ['https://f.example.com/i.woff2']],
    ['js: element namespaces', 'assets/index-AbCd1234.js', 'const Xe="http://www.w3.org/2000/svg",Qe="http://www.w3.org/1998/Math/MathML";', []],
    ['js: documentation link in an error text', 'assets/index-AbCd1234.js', 'throw new Error(`https://vuejs.org/error-reference/#runtime-${n}`)', []],
    ['js: licence banner', 'assets/index-AbCd1234.js', '/**\n* @vue/shared v3.5.0\n* (c) 2018-present Yuxi (Evan) You; see https://github.com/vuejs/core\n**/\nconst a=1;\n// https://example.com/notes\n', []],
    ['js: commented-out calls', 'assets/index-AbCd1234.js', '/*! usage: import("https://cdn.example.com/x.js") */\nconst a=1;\n  // fetch("https://api.example.com/rates")\n', []],
    ['js: own chunks', 'assets/index-AbCd1234.js', 'import{a}from"./money-AbCd1234.js";const p=()=>import("./PosView-AbCd1234.js");', []],
    ['font: not read', 'assets/primeicons-AbCd1234.woff', 'url(https://example.com/a)', []],
  ]
  for (const [name, file, text, urls] of cases)
    test(name, () => assert.deepEqual(networkLoads(file, text), urls))
})

describe('what the entry document starts and what a chunk imports', () => {
  test('the module script of the entry document', () => {
    const html =
      '<!-- <script type="module" src="/src/main.ts"></script> -->' +
      '<script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>' +
      '<script src="/legacy.js"></script><link rel="stylesheet" crossorigin href="/assets/index-AbCd1234.css">'
    assert.deepEqual(entryScripts(html), ['/assets/index-AbCd1234.js'])
  })

  // [name, script, the chunks it imports statically]
  const cases = [
    ['named and side-effect imports', 'import{a as b,c}from"./money-A1.js";import"./catalog-B2.js";b(c);', ['./money-A1.js', './catalog-B2.js']],
    ['a re-export', 'export{x as y}from"./print-C3.js";', ['./print-C3.js']],
    ['a namespace import after the preload map', 'const __vite__mapDeps=(i)=>i;\nimport*as w from"./window-D4.js";', ['./window-D4.js']],
    ['lazy imports only', 'const p=()=>import("./PosView-E5.js"),w=()=>import("./window-D4.js");', []],
    ['a package name in a text', 'warn(" import \'vue\' first");', []],
  ]
  for (const [name, js, deps] of cases) test(name, () => assert.deepEqual(staticImports(js), deps))
})

describe('checkBuild', () => {
  const html = '<!doctype html><script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>'
  const build = (files) => new Map(Object.entries(files).map(([path, text]) => [path, Buffer.from(text)]))
  const fine = {
    'index.html': html,
    'assets/index-AbCd1234.js': 'const p=()=>import("./PosView-AbCd1234.js"),w=()=>import("./window-AbCd1234.js");',
    'assets/PosView-AbCd1234.js': 'import{m}from"./money-AbCd1234.js";export default m',
    'assets/money-AbCd1234.js': 'export const m=1',
    'assets/window-AbCd1234.js': 'export const w=1',
    'assets/index-AbCd1234.css': 'body{font-family:Inter,sans-serif}',
    'favicon.svg': '<svg xmlns="http://www.w3.org/2000/svg"/>',
  }
  const chart = 'class Bn{constructor(t){if(!t){console.error("Failed to create chart: can\'t acquire context from the given item");return}}}'

  // [name, changed files, limits, the failures' beginnings]
  const cases = [
    ['a build that keeps every rule', {}, undefined, []],
    ['the chart library in the index', { 'assets/index-AbCd1234.js': chart }, undefined, ['assets/index-AbCd1234.js: holds the chart library']],
    ['the chart library with the reports screen', { 'assets/ReportsView-AbCd1234.js': chart }, undefined, []],
    ['the window module loaded at start', { 'assets/index-AbCd1234.js': 'import{w}from"./window-AbCd1234.js";w()' }, undefined, ['assets/index-AbCd1234.js: imports window-AbCd1234.js statically']],
    ['a web font in a screen stylesheet', { 'assets/PosView-AbCd1234.css': '@import url(https://fonts.example.com/css2);' }, undefined, ['assets/PosView-AbCd1234.css: the page would load https://fonts.example.com/css2']],
    ['a remote stylesheet in the entry document', { 'index.html': html + '<link rel="stylesheet" href="https://fonts.example.com/css2">' }, undefined, ['index.html: the page would load https://fonts.example.com/css2']],
    ['no entry script', { 'index.html': '<!doctype html><div id="app"></div>' }, undefined, ['index.html starts 0 module scripts']],
    ['the entry script missing', { 'assets/index-AbCd1234.js': undefined }, undefined, ['the index script assets/index-AbCd1234.js is missing']],
  ]
  for (const [name, changes, limits, expected] of cases)
    test(name, () => {
      const files = build(Object.fromEntries(Object.entries({ ...fine, ...changes }).filter(([, t]) => t !== undefined)))
      const { failures } = checkBuild(files, limits)
      assert.equal(failures.length, expected.length, failures.join('\n'))
      expected.forEach((start, i) => assert.ok(failures[i].startsWith(start), failures[i]))
    })

  test('the budget, raw and compressed, is held by the index script alone', () => {
    // Text compresses well, random bytes do not: one build over each limit separately.
    const text = 'const a="'.padEnd(5000, 'abcdefgh') + '";'
    const noise = `const a="${randomBytes(4000).toString('base64')}";`
    const limits = { indexRaw: 4500, indexBrotli: 3000 }
    const over = (index, other = '') =>
      checkBuild(build({ ...fine, 'assets/index-AbCd1234.js': index, 'assets/PosView-AbCd1234.js': other }), limits)
        .failures.map((f) => f.replace(/[\d.]+ kB/g, 'N kB'))
    assert.ok(brotliSize(Buffer.from(text)) < 3000)
    assert.deepEqual(over(text), ['assets/index-AbCd1234.js: N kB raw, over the budget of N kB'])
    assert.deepEqual(over(noise), [
      'assets/index-AbCd1234.js: N kB raw, over the budget of N kB',
      'assets/index-AbCd1234.js: N kB Brotli, over the budget of N kB',
    ])
    assert.deepEqual(over('export{}', noise + text), [])
  })

  test('every script and stylesheet has its sizes', () => {
    const { rows, index } = checkBuild(build(fine))
    assert.equal(index, 'assets/index-AbCd1234.js')
    assert.deepEqual(
      rows.map((r) => r.path).sort(),
      Object.keys(fine).filter((p) => /\.(js|css)$/.test(p)).sort(),
    )
    for (const row of rows) assert.ok(row.raw > 0 && row.brotli > 0, row.path)
  })
})
