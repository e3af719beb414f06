// Writes the licence notices of the npm packages whose code, fonts or icons the page's bundle holds (the
// list of their folders the build writes, VARNO_BUNDLE_PACKAGES in vite.config.ts), each with its name, version, the
// licence its own licence text states and that text, as the licences ask to travel with every copy. The
// build's tools are not in the bundle and not listed.
//   node scripts/notices.mjs <bundle packages (JSON list of folders below ui/)> <out file>
import { readdirSync, readFileSync, writeFileSync } from 'node:fs'
import { dirname, join } from 'node:path'
import process from 'node:process'
import { fileURLToPath } from 'node:url'

const root = join(dirname(fileURLToPath(import.meta.url)), '..')
const read = (file) => JSON.parse(readFileSync(file, 'utf8'))

// The licence a text states, told by its own words: a package's declared licence can differ from the text
// it ships (the DejaVu font's package declares OFL-1.1 over Bitstream Vera's licence).
const licences = [
  [/Bitstream Vera Fonts Copyright/, 'Bitstream-Vera, with DejaVu changes in the public domain and Arev glyphs under the Arev Fonts licence'],
  [/SIL OPEN FONT LICENSE\s+Version 1\.1/i, 'OFL-1.1'],
  [/Permission is hereby granted, free of charge, to any person obtaining a copy/, 'MIT'],
]

const licenceFile = (dir) => readdirSync(dir).find((f) => /^(licen[cs]e|copying)(\.(md|txt))?$/i.test(f))

function notice(folder) {
  const dir = join(root, folder)
  const manifest = read(join(dir, 'package.json'))
  const name = manifest.name
  const file = licenceFile(dir)
  if (!file) throw new Error(`${name} ships no licence text`)
  const text = readFileSync(join(dir, file), 'utf8').trim()
  const licence = licences.find(([words]) => words.test(text))?.[1]
  if (!licence) throw new Error(`${name}: ${file} states no licence this script knows; add its words`)
  return `Files: the page's bundle (${name} ${manifest.version}, its ${file})\nLicense: ${licence}\n\n${text}\n`
}

const [list, out] = process.argv.slice(2)
const folders = read(list)
if (!Array.isArray(folders) || folders.length === 0) throw new Error(`${list} names no package`)
const head =
  'The page the window shows is compiled into the program; its bundle holds code, fonts and icons\n' +
  'of these npm packages, whose notices follow.\n'
writeFileSync(out, [head, ...folders.map(notice)].join('\n' + '-'.repeat(72) + '\n\n'))
