// Validates one glTF or GLB file with the Khronos glTF validator. Prints the
// report's summary and its errors; exits 0 when the file has no error, 1 when
// it has, 2 when it cannot be read.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const validator = require('gltf-validator');

const path = process.argv[2];
let bytes;
try {
    bytes = new Uint8Array(readFileSync(path));
} catch (error) {
    console.error(`cannot read ${path}: ${error.message}`);
    process.exit(2);
}
const report = await validator.validateBytes(bytes, { uri: path, maxIssues: 50 });
const issues = report.issues;
console.log(JSON.stringify({ errors: issues.numErrors, warnings: issues.numWarnings, infos: issues.numInfos }));
for (const message of issues.messages.filter((m) => m.severity === 0))
    console.log(`${message.code} ${message.pointer ?? ''}: ${message.message}`);
process.exit(issues.numErrors > 0 ? 1 : 0);
