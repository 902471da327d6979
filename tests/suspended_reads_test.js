// SPDX-License-Identifier: MIT
// The module run the web page's way, under Node: reads answered mostly by
// Promises of a few bytes each, so that the module is suspended and resumed
// (asyncify) at nearly every read, which the runner's synchronous reads
// never do. Every transcript case must still give its exact output and
// exit status. Then the host's own rows, with a module of the test's own.
//   node tests/suspended_reads_test.js MODULE.wasm CASES_FOLDER
'use strict';
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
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

/* ===== Host rows ===== */

// A module that writes "one,two,three" to standard output in one fd_write
// of three iovecs ("one,", "two,", "three"), then traps:
//   (module
//     (import "wasi_snapshot_preview1" "fd_write" (func $fd_write (param i32 i32 i32 i32) (result i32)))
//     (memory (export "memory") 1)
//     (data (i32.const 16) "one,two,three")
//     (data (i32.const 32) "\10\00\00\00\04\00\00\00\14\00\00\00\04\00\00\00\18\00\00\00\05\00\00\00")
//     (func (export "_start")
//       (drop (call $fd_write (i32.const 1) (i32.const 32) (i32.const 3) (i32.const 8)))
//       (unreachable)))
const trapping_module = Buffer.from('0061736d01000000010c0260047f7f7f7f017f60000002230116776173695f736e617073686f745f70726576696577310866645f7772697465' +
    '0000030201010503010001071302066d656d6f72790200065f737461727400010a10010e00410141204103410810001a000b0b30020041100b0d6f6e652c74776f' +
    '2c74687265650041200b18100000000400000014000000040000001800000005000000', 'hex');

// Each returns what went wrong, or null. A trap must never read as an
// exit status: the page would say the program ended when it failed.
const host_rows = [
    ['several iovecs written at once arrive whole and in order, and a trap rejects the run', async () => {
        const written = [];
        const outcome = await run_degreeswapper(trapping_module, {
            read: () => new Uint8Array(0),
            write: (bytes) => { written.push(Buffer.from(bytes)); return true; },
        }).then((status) => `status ${status}`, (error) => (error instanceof WebAssembly.RuntimeError ? 'trap' : String(error)));
        const output = Buffer.concat(written).toString();
        return output === 'one,two,three' && outcome === 'trap' ? null : `wrote ${JSON.stringify(output)}, ended with ${outcome}`;
    }],
    ['the runner exits 70 on a trap, with a message on standard error', async () => {
        const module_file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-host-')), 'trap.wasm');
        fs.writeFileSync(module_file, trapping_module);
        const runner = spawnSync(process.execPath, [path.join(__dirname, '../web/run_node.js'), module_file], { input: '' });
        fs.rmSync(path.dirname(module_file), { recursive: true });
        const ok = runner.status === 70 && runner.stdout.toString() === 'one,two,three' && runner.stderr.length > 0;
        return ok ? null : `status ${runner.status}, output ${JSON.stringify(runner.stdout.toString())}, ${runner.stderr.length} bytes on standard error`;
    }],
];

/* ===== Main ===== */

(async () => {
    let host_failed = 0;
    for (const [name, row] of host_rows) {
        const fault = await row();
        if (fault !== null) {
            console.log(`${name}: ${fault}`);
            ++host_failed;
        }
    }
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
    failed += host_failed;
    console.log(`${names.length + host_rows.length - failed} passed, ${failed} failed`);
    process.exitCode = failed ? 1 : 0;
})();
