// SPDX-License-Identifier: MIT
// Runs Degreeswapper's WebAssembly module: the few WASI calls it makes,
// answered from JavaScript. Shared by the web page and by web/run_node.js,
// which the tests run the module through, so both run the same code. A
// classic script, not an ES module, since a page opened from a folder
// refuses module scripts; under Node, require() gets run_degreeswapper.
'use strict';

// Written by the build: the page checks that it is its own.
(globalThis.degreeswapper_builds = globalThis.degreeswapper_builds || []).push('degreeswapper build 0');

// Runs the module in `wasm_bytes` (a BufferSource, or a WebAssembly.Module
// already compiled, which each run of a page shares) to its end, with
//   io.read(max_bytes): the next bytes of standard input, at most max_bytes
//     of them, as a Uint8Array or a Promise of one; an empty one ends input.
//     Its bytes are copied at once: the array may be used again;
//   io.write(bytes): writes a Uint8Array to standard output; false when it
//     could not be written. The array is a view of the module's memory,
//     good only until write returns: copy what you keep (a copy of every
//     block, made here, took most of a batch's time under Node);
//   io.write_error(bytes), optional: the same for standard error, which the
//     program never writes (the tests' own modules may);
//   io.args, optional: the program's name and arguments, strings.
// Resolves to the exit status.
async function run_degreeswapper(wasm_bytes, io) {

    /* ===== Answers ===== */

    // WASI's error numbers, those answered here.
    const success = 0, bad_descriptor = 8, io_error = 29, not_supported = 52;

    // Thrown through the module by proc_exit, which must not return.
    class Exit {
        constructor(status) { this.status = status; }
    }

    /* ===== Module memory ===== */

    let instance = null;
    const memory = () => new DataView(instance.exports.memory.buffer);
    const bytes_at = (address, length) => new Uint8Array(instance.exports.memory.buffer, address, length);

    // Copies `bytes` into the iovec list at `iovs`; returns how many fitted.
    function scatter(bytes, iovs, iovs_count) {
        const view = memory();
        let done = 0;
        for (let index = 0; index < iovs_count && done < bytes.length; ++index) {
            const address = view.getUint32(iovs + 8 * index, true);
            const length = view.getUint32(iovs + 8 * index + 4, true);
            const piece = bytes.subarray(done, done + length);
            bytes_at(address, piece.length).set(piece);
            done += piece.length;
        }
        return done;
    }

    // The bytes of the iovec list at `iovs`, in one array: for the one
    // piece that the C library always passes, a view of the module's memory.
    function gather(iovs, iovs_count) {
        const view = memory();
        const pieces = [];
        let total = 0;
        for (let index = 0; index < iovs_count; ++index) {
            const address = view.getUint32(iovs + 8 * index, true);
            const length = view.getUint32(iovs + 8 * index + 4, true);
            pieces.push(bytes_at(address, length));
            total += length;
        }
        if (pieces.length === 1)
            return pieces[0];
        const bytes = new Uint8Array(total);
        let done = 0;
        for (const piece of pieces) {
            bytes.set(piece, done);
            done += piece.length;
        }
        return bytes;
    }

    /* ===== Suspended reads ===== */

    // A read whose Promise has not yet settled suspends the module (see
    // cmake/finish_wasi_module.cmake); its bytes, once they come, are handed
    // over as the module is resumed and makes the same call again.
    let pending_read = null;
    let read_bytes = null;
    let suspension_area = 0;
    const suspended = 1, resuming = 2;

    /* ===== WASI calls ===== */

    const encoder = new TextEncoder();
    const args = (io.args || ['degreeswapper']).map((arg) => encoder.encode(arg + '\0'));

    const wasi = {
        fd_read(descriptor, iovs, iovs_count, read_pointer) {
            if (descriptor !== 0)
                return bad_descriptor;
            let bytes;
            if (instance.exports.asyncify_get_state && instance.exports.asyncify_get_state() === resuming) {
                instance.exports.asyncify_stop_rewind();
                bytes = read_bytes;
                read_bytes = null;
            } else {
                let capacity = 0;
                for (let index = 0; index < iovs_count; ++index)
                    capacity += memory().getUint32(iovs + 8 * index + 4, true);
                bytes = io.read(capacity);
                if (bytes instanceof Promise) {
                    if (!instance.exports.asyncify_start_unwind)
                        throw new Error('this module cannot wait for input: it was not built with asyncify');
                    pending_read = bytes;
                    suspension_area = instance.exports.degreeswapper_suspension_area();
                    instance.exports.asyncify_start_unwind(suspension_area);
                    return success; // Not seen by the module, which is being suspended.
                }
            }
            memory().setUint32(read_pointer, scatter(bytes, iovs, iovs_count), true);
            return success;
        },
        fd_write(descriptor, iovs, iovs_count, written_pointer) {
            const write = descriptor === 1 ? io.write : descriptor === 2 ? io.write_error : undefined;
            if (!write)
                return bad_descriptor;
            const bytes = gather(iovs, iovs_count);
            if (!write(bytes))
                return io_error;
            memory().setUint32(written_pointer, bytes.length, true);
            return success;
        },
        proc_exit(status) {
            throw new Exit(status);
        },
        // The rest serve the tests' own modules (GoogleTest's), which read
        // their arguments and the clock and look for preopened folders.
        args_sizes_get(count_pointer, size_pointer) {
            memory().setUint32(count_pointer, args.length, true);
            memory().setUint32(size_pointer, args.reduce((size, arg) => size + arg.length, 0), true);
            return success;
        },
        args_get(pointers, buffer) {
            for (const [index, arg] of args.entries()) {
                memory().setUint32(pointers + 4 * index, buffer, true);
                bytes_at(buffer, arg.length).set(arg);
                buffer += arg.length;
            }
            return success;
        },
        environ_sizes_get(count_pointer, size_pointer) {
            memory().setUint32(count_pointer, 0, true);
            memory().setUint32(size_pointer, 0, true);
            return success;
        },
        environ_get: () => success,
        clock_time_get(clock, precision, time_pointer) {
            const realtime = 0;
            const milliseconds = clock === realtime ? Date.now() : performance.now();
            memory().setBigUint64(time_pointer, BigInt(Math.round(milliseconds * 1e6)), true);
            return success;
        },
        // No folder is opened for the module: the C library's start-up asks
        // from descriptor 3 on until it meets a bad one.
        fd_prestat_get: () => bad_descriptor,
    };

    /* ===== Run ===== */

    // Any other WASI call a module imports fails as unsupported, as it would
    // on a system without it.
    const compiled = wasm_bytes instanceof WebAssembly.Module ? wasm_bytes : await WebAssembly.compile(wasm_bytes);
    for (const entry of WebAssembly.Module.imports(compiled)) {
        if (entry.module === 'wasi_snapshot_preview1' && !(entry.name in wasi))
            wasi[entry.name] = () => not_supported;
    }
    instance = await WebAssembly.instantiate(compiled, { wasi_snapshot_preview1: wasi });

    const exports = instance.exports;
    try {
        for (;;) {
            exports._start();
            if (!exports.asyncify_get_state || exports.asyncify_get_state() !== suspended)
                return 0;
            exports.asyncify_stop_unwind();
            read_bytes = await pending_read;
            pending_read = null;
            // The area as the suspension left it: resuming reads it back.
            exports.asyncify_start_rewind(suspension_area);
        }
    } catch (error) {
        if (error instanceof Exit)
            return error.status;
        throw error;
    }
}

if (typeof module !== 'undefined')
    module.exports = { run_degreeswapper };
