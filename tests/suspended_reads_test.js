// SPDX-License-Identifier: MIT
// The module run the web page's way, under Node: reads answered mostly by
// Promises of a few bytes each, so that the module is suspended and resumed
// (asyncify) at nearly every read, which the runner's synchronous reads
// never do. Every transcript case must still give its exact output and
// exit status.
//   node tests/suspended_reads_test.js MODULE.wasm CASES_FOLDER
'use strict';
const fs = require('fs');
const path = require('path');
const { run_degreeswapper } = require('../web/wasi_host.js');

const [module_path, cases_folder] = process.argv.slice(2);
const wasm_bytes = fs.readFileSync(module_path);

// A fixed sequence of small numbers, so that a failure comes back the same.
let seed = 22;
function below(bound) {
    seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
    return (seed >>> 16) % bound;
}

async function run(input) {
    let position = 0;
    const written = [];
    const status = await run_degreeswapper(wasm_bytes, {
        read(max_bytes) {
            const length = Math.min(max_bytes, 1 + below(7));
            const bytes = input.subarray(position, position + length);
            position += bytes.length;
            // One read in four is answered at once, as a page may when a
            // line is already waiting.
            if (below(4) === 0)
                return bytes;
            return new Promise((resolve) => setTimeout(() => resolve(bytes), 0));
        },
        write(bytes) {
            written.push(Buffer.from(bytes));
            return true;
        },
    });
    return { status, output: Buffer.concat(written) };
}

(async () => {
    const names = fs.readdirSync(cases_folder).filter((name) => name.endsWith('.in')).map((name) => name.slice(0, -3)).sort();
    let failed = 0;
    for (const name of names) {
        const base = path.join(cases_folder, name);
        const expected_status = fs.existsSync(`${base}.status`) ? Number(fs.readFileSync(`${base}.status`, 'utf8').trim()) : 0;
        const expected_output = fs.readFileSync(`${base}.out`);
        try {
            const { status, output } = await run(fs.readFileSync(`${base}.in`));
            if (!output.equals(expected_output) || status !== expected_status) {
                console.log(`${name}: status ${status} (expected ${expected_status}), ${output.equals(expected_output) ? 'the same output' : 'another output'}`);
                ++failed;
            }
        } catch (error) {
            console.log(`${name}: ${error}`);
            ++failed;
        }
    }
    console.log(`${names.length - failed} passed, ${failed} failed`);
    process.exitCode = failed ? 1 : 0;
})();
