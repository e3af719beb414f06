// The chunk check of the built front end (ctest ui.chunks): prints every script's and stylesheet's size,
// raw and Brotli-compressed as the program stores it, and fails when the index script is over its budget
// or holds the chart library, when it pulls another chunk in at start, or when a built file would make the
// page load something from the network. The rules are in chunk-rules.mjs.
//   node scripts/check-chunks.mjs <dist folder>
import { readdirSync, readFileSync, statSync } from 'node:fs'
import { join, relative, sep } from 'node:path'
import process from 'node:process'
import { checkBuild, defaultLimits, kB } from './chunk-rules.mjs'

const out = (line = '') => process.stdout.write(`${line}\n`)

const dist = process.argv[2]
if (!dist || !statSync(dist, { throwIfNoEntry: false })?.isDirectory()) {
  process.stderr.write(`usage: node scripts/check-chunks.mjs <dist folder> (no folder at ${dist ?? '—'})\n`)
  process.exit(2)
}

const files = new Map()
for (const entry of readdirSync(dist, { recursive: true, withFileTypes: true })) {
  if (!entry.isFile()) continue
  const full = join(entry.parentPath ?? entry.path, entry.name)
  files.set(relative(dist, full).split(sep).join('/'), readFileSync(full))
}

const { rows, index, failures } = checkBuild(files)

const width = Math.max(...rows.map((row) => row.path.length), 'file'.length)
out(`${'file'.padEnd(width)}  ${'raw'.padStart(10)}  ${'brotli'.padStart(10)}`)
for (const row of rows.sort((a, b) => (a.path === index ? -1 : b.path === index ? 1 : b.raw - a.raw)))
  out(`${row.path.padEnd(width)}  ${kB(row.raw).padStart(10)}  ${kB(row.brotli).padStart(10)}`)
const total = (key) => rows.reduce((sum, row) => sum + row[key], 0)
out(`${'total'.padEnd(width)}  ${kB(total('raw')).padStart(10)}  ${kB(total('brotli')).padStart(10)}`)
out(`index script budget: ${kB(defaultLimits.indexRaw)} raw, ${kB(defaultLimits.indexBrotli)} Brotli`)

if (failures.length) {
  out()
  for (const failure of failures) out(`FAIL ${failure}`)
  process.exit(1)
}
out('ok')
