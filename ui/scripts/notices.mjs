// Writes the licence notices of everything the page's build takes into the program: the packages the page
// depends on at run time and theirs in turn (fonts, icons, the framework), each with its name, version,
// declared licence and its own licence text, as the licences ask to travel with every copy.
//   node scripts/notices.mjs <out file>
import { existsSync, readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import process from 'node:process'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const modules = join(root, 'node_modules')
const read = (file) => JSON.parse(readFileSync(file, 'utf8'))

// The run-time closure of the page's own dependencies, by name.
const seen = new Map()
const queue = Object.keys(read(join(root, 'package.json')).dependencies ?? {})
while (queue.length > 0) {
  const name = queue.shift()
  if (seen.has(name)) continue
  const dir = join(modules, name)
  if (!existsSync(join(dir, 'package.json'))) throw new Error(`${name} is not installed: run npm ci`)
  const manifest = read(join(dir, 'package.json'))
  seen.set(name, { dir, manifest })
  queue.push(...Object.keys(manifest.dependencies ?? {}))
}

const licenceText = (dir) => {
  const file = readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f))
  return file ? readFileSync(join(dir, file), 'utf8').trim() : null
}

const parts = [...seen.keys()].sort().map((name) => {
  const { dir, manifest } = seen.get(name)
  const text = licenceText(dir)
  if (!text) throw new Error(`${name} ships no licence text`)
  return `Files: the page's build (${name} ${manifest.version})\nLicense: ${manifest.license ?? 'see below'}\n\n${text}\n`
})
const head =
  'Varno carries, compiled into the program, the page its window shows; the page is built from these\n' +
  'packages, whose notices follow.\n'
writeFileSync(process.argv[2], [head, ...parts].join('\n' + '-'.repeat(72) + '\n\n'))
