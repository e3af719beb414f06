// Writes a package's copyright file: Varno's own paragraph, then each C++ library compiled into the program
// from its headers alone, with the paragraphs of its Debian package's copyright file that cover those
// headers (not its tests, tools or Debian packaging) and the licence texts they name, then (for the
// window program) the notices of the npm packages the page's bundle holds.
//   node copyright.mjs <out> <Varno's paragraph> <program> <page notices or -> <debian package:name>…
import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import process from 'node:process'

const [out, head, program, page, ...components] = process.argv.slice(2)
const rule = '\n' + '-'.repeat(72) + '\n\n'

// A DEP-5 file's paragraphs, each as its text and its fields' first lines.
function paragraphs(text) {
  return text
    .split(/\n[ \t]*\n/)
    .map((p) => p.replace(/^\n+|\n+$/g, ''))
    .filter((p) => p.length > 0)
    .map((p) => ({ text: p, field: (name) => new RegExp(`^${name}:[ \\t]*(.*)$`, 'mi').exec(p)?.[1].trim() }))
}

// The paragraphs that cover the headers a program compiles in: "Files: *" or files under include/.
function headerNotice(file) {
  const all = paragraphs(readFileSync(file, 'utf8'))
  if (!all[0]?.field('Format')) throw new Error(`${file} is not a machine-readable copyright file`)
  const covering = all.filter((p) => {
    const files = p.field('Files')
    return files !== undefined && files.split(/\s+/).some((f) => f === '*' || f.startsWith('include/'))
  })
  if (covering.length === 0) throw new Error(`${file}: no paragraph covers the headers`)
  const named = new Set(covering.map((p) => p.field('License')).filter(Boolean))
  const texts = all.filter((p) => p.field('Files') === undefined && named.has(p.field('License')))
  const withText = new Set(texts.map((p) => p.field('License')))
  for (const licence of named) {
    const inline = covering.some((p) => p.field('License') === licence && /^License:.*\n /m.test(p.text))
    if (!withText.has(licence) && !inline) throw new Error(`${file}: no text of the licence ${licence}`)
  }
  const upstream = [all[0].field('Upstream-Name'), all[0].field('Source')].filter(Boolean).join(', ')
  return { upstream, text: [...covering, ...texts].map((p) => p.text).join('\n\n') }
}

let text = readFileSync(head, 'utf8').trimEnd() + '\n'
text += `${rule}${program} is built with these libraries, compiled into it from their headers; each one's\n`
text += 'notice follows as its Debian package states it for those headers.\n'
for (const entry of components) {
  const [pkg, name] = entry.split(':')
  const file = `/usr/share/doc/${pkg}/copyright`
  if (!existsSync(file)) throw new Error(`${file} is missing: the notice of ${name} cannot be copied`)
  const notice = headerNotice(file)
  text += `${rule}Component: ${name} (Debian package ${pkg}, from its ${file})\nUpstream: ${notice.upstream}\n\n`
  text += notice.text + '\n'
}
if (page !== '-') text += rule + readFileSync(page, 'utf8').trimEnd() + '\n'
writeFileSync(out, text)
