// SPDX-License-Identifier: MIT
// Runs a WebAssembly module of this project under Node, on Node's own
// standard input and output: the runner of the WebAssembly build's tests
// (cmake/wasm32-wasi.cmake names it), with the host script the page uses.
//   node web/run_node.js MODULE.wasm [ARGUMENT...]
// Exits with the module's status, and writes nothing of its own on
// standard error unless the module or this host fails (status 70).
'use strict';
const fs = require('fs');
const { run_degreeswapper } = require('./wasi_host.js');

// V8 first runs a module through its quick baseline compiler and optimizes
// a function only once it has run a while, and a call already running
// (main's loop) never switches over: a batch ran 4 to 5 times slower than
// with every function optimized before the start, which costs about 0.15 s
// of start-up instead.
require('v8').setFlagsFromString('--no-liftoff --no-wasm-lazy-compilation');

// Node reads and writes synchronously here, so the module never waits for
// a Promise: no suspension, as for a native program blocked in read(2).
// A descriptor may come non-blocking from whatever started Node: then an
// attempt that would block sleeps a millisecond and tries again.
const sleeper = new Int32Array(new SharedArrayBuffer(4));
function retrying(operation) {
    for (;;) {
        try {
            return operation();
        } catch (error) {
            if (error.code !== 'EAGAIN' && error.code !== 'EINTR')
                throw error;
            Atomics.wait(sleeper, 0, 0, 1);
        }
    }
}

function write_all(descriptor, bytes) {
    try {
        for (let done = 0; done < bytes.length;) {
            const written = retrying(() => fs.writeSync(descriptor, bytes, done, bytes.length - done));
            if (written <= 0)
                return false;
            done += written;
        }
        return true;
    } catch {
        return false;
    }
}

const input = Buffer.alloc(64 * 1024);

const io = {
    // End of input and any error alike end input, as for the native program.
    read(max_bytes) {
        try {
            const length = retrying(() => fs.readSync(0, input, 0, Math.min(max_bytes, input.length), null));
            return input.subarray(0, length);
        } catch {
            return input.subarray(0, 0);
        }
    },
    write: (bytes) => write_all(1, bytes),
    write_error: (bytes) => write_all(2, bytes),
    args: process.argv.slice(2),
};

run_degreeswapper(fs.readFileSync(process.argv[2]), io).then(
    (status) => process.exit(status),
    (error) => {
        // A fault of the module or of this host, never the program's answer.
        process.stderr.write(`${process.argv[2]}: ${error.stack || error}\n`);
        process.exit(70);
    });
