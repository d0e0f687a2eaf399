// Compiles the schemas varno generates with Ajv and reports, for each case
// file, whether the schema accepts it: "<case>: valid" or "<case>: invalid".
// Usage: node check_plan_schemas.mjs <folder holding ajv's node_modules> <cases folder>
import { createRequire } from 'node:module';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';

const [modules, folder] = process.argv.slice(2);
const require = createRequire(join(modules, 'package.json'));
const Ajv = require('ajv').default;
const ajv = new Ajv({ strict: true, allErrors: true });
const validators = {
  brief: ajv.compile(JSON.parse(readFileSync(join(folder, 'brief.schema.json'), 'utf8'))),
  plan: ajv.compile(JSON.parse(readFileSync(join(folder, 'plan.schema.json'), 'utf8'))),
};
for (const name of readdirSync(folder).filter((n) => n.endsWith('.case.json')).sort()) {
  const { kind, document } = JSON.parse(readFileSync(join(folder, name), 'utf8'));
  const valid = validators[kind](document);
  console.log(`${name.replace('.case.json', '')}: ${valid ? 'valid' : 'invalid'}`);
}
