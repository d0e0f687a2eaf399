// Compiles the schemas varno generates with Ajv in strict mode and reports,
// for each case file, whether its schema accepts it: "<case>: valid" or
// "<case>: invalid". The folder holds <kind>.schema.json files and
// <case>.case.json files of the form {"kind": ..., "document": ...}.
// Usage: node check_schemas.mjs <folder holding ajv's node_modules> <cases folder>
import { createRequire } from 'node:module';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const [modules, folder] = process.argv.slice(2);
const require = createRequire(join(modules, 'package.json'));
const Ajv = require('ajv').default;
const ajv = new Ajv({ strict: true, allErrors: true });
const read = (name) => JSON.parse(readFileSync(join(folder, name), 'utf8'));
const files = readdirSync(folder).sort();
const validators = {};
for (const name of files.filter((n) => n.endsWith('.schema.json')))
  validators[name.replace('.schema.json', '')] = ajv.compile(read(name));
for (const name of files.filter((n) => n.endsWith('.case.json'))) {
  const { kind, document } = read(name);
  if (!validators[kind])
    throw new Error(`${name}: no schema "${kind}"`);
  console.log(`${name.replace('.case.json', '')}: ${validators[kind](document) ? 'valid' : 'invalid'}`);
}
