// SPDX-License-Identifier: MIT
// The page's terminal. xterm.js draws the screen; this file is what a Linux
// terminal adds in its usual line mode between the keyboard and the
// program: echo, line editing, end of input, and Ctrl-C. The program itself
// runs through run_degreeswapper (wasi_host.js).
'use strict';

(function () {

/* ===== Settings ===== */

// The dialogue's longest lines take 91 columns: they must never be broken.
const columns = 96;
// A pasted batch of a few hundred conversions stays whole in the scrollback.
const scrollback_rows = 10000;
// What a shell reports for a program ended by Ctrl-C (128 + SIGINT).
const interrupted_status = 130;

/* ===== Line discipline ===== */

// The columns that CHARACTERS, an array, take on the screen from column 0.
function columns_taken(characters) {
    return characters.reduce((column, character) => character === '\t' ? column + 8 - column % 8 : column + 1, 0);
}

// Holds what was typed until the program reads it. A read gets at most one
// line, as from a Linux terminal, and an empty read once Ctrl-D was pressed
// at the start of a line.
class LineDiscipline {
    // `echo(text)` shows typed text on the terminal.
    constructor(echo) {
        this.echo = echo;
        this.line = '';
        this.sent = []; // Lines sent and not read yet; an empty one ends input.
        this.reader = null; // The program's read, while it waits.
    }

    // Takes the keys xterm reports: one key, or a whole paste, whose line
    // ends xterm has made carriage returns as the Enter key gives.
    // Returns false for Ctrl-C, whose caller ends the program; the keys
    // after it are dropped, as a terminal drops pending input.
    take_keys(keys) {
        // Arrows, function keys and Alt combinations: no line editing here
        // uses them, and their escape sequences must not reach the program.
        if (keys.startsWith('\x1b'))
            return true;
        for (const key of keys) {
            if (key === '\r' || key === '\n') {
                this.echo('\r\n');
                this.send(this.line + '\n');
            } else if (key === '\x7f' || key === '\b') {
                this.erase(1);
            } else if (key === '\x15') {
                this.erase(Infinity); // Ctrl-U: the whole line.
            } else if (key === '\x04') {
                // At the start of a line, the end of input; elsewhere it
                // sends the line so far, without a line feed.
                this.send(this.line);
            } else if (key === '\x03') {
                this.echo('^C');
                return false;
            } else if (key === '\t' || key >= ' ') {
                this.line += key;
                this.echo(key);
            }
        }
        return true;
    }

    // Erases the line's last COUNT characters from the line and the screen.
    // Their columns are counted from column 0, where every prompt leaves
    // the cursor: a tab takes the cursor to the next multiple of 8.
    erase(count) {
        const characters = Array.from(this.line);
        const kept = characters.slice(0, Math.max(0, characters.length - count));
        const width = columns_taken(characters) - columns_taken(kept);
        this.line = kept.join('');
        // Back, then clear to the end of the row: the cells are left empty,
        // not blanks, as they were before the characters were typed.
        if (width > 0)
            this.echo('\b'.repeat(width) + '\x1b[K');
    }

    send(text) {
        this.line = '';
        this.sent.push(new TextEncoder().encode(text));
        if (this.reader !== null) {
            const reader = this.reader;
            this.reader = null;
            reader.resolve(this.take(reader.maximum));
        }
    }

    take(maximum) {
        const first = this.sent[0];
        if (first.length <= maximum)
            return this.sent.shift();
        this.sent[0] = first.subarray(maximum);
        return first.subarray(0, maximum);
    }

    // The program's read: at most `maximum` bytes of the first line sent,
    // at once if there is one, else once Enter or Ctrl-D sends one.
    read(maximum) {
        if (this.sent.length > 0)
            return this.take(maximum);
        return new Promise(resolve => { this.reader = { resolve, maximum }; });
    }
}

/* ===== Terminal ===== */

const terminal = new Terminal({
    cols: columns,
    rows: 24,
    scrollback: scrollback_rows,
    // The program ends its lines with a line feed alone, and xterm needs a
    // carriage return too to start the next line at its first column. Only
    // what is shown is converted: the program's bytes are not touched.
    convertEol: true,
    screenReaderMode: true,
    fontFamily: 'monospace',
    fontSize: 15,
});
const terminal_box = document.getElementById('terminal-box');

// As many rows as the window has room for; the columns stay.
function fit_rows() {
    const screen = terminal.element.querySelector('.xterm-screen');
    const row_height = screen.getBoundingClientRect().height / terminal.rows;
    // The box's inner height, less the sideways scroll bar where there is one.
    const padding = parseFloat(getComputedStyle(terminal.element.parentElement).paddingTop);
    const height = terminal_box.clientHeight - 2 * padding;
    const rows = Math.max(8, Math.floor(height / row_height));
    if (rows !== terminal.rows)
        terminal.resize(columns, rows);
}

/* ===== Runs ===== */

const status_line = document.getElementById('status');
const start_again = document.getElementById('start-again');
const module_bytes = decode_base64(globalThis.degreeswapper_module);

// The first prompt waits for this: the browser's own decoder where it has
// one, else a plain loop, several times faster than a callback per byte.
function decode_base64(text) {
    if (Uint8Array.fromBase64)
        return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index++)
        bytes[index] = binary.charCodeAt(index);
    return bytes;
}

// Each run has its number: the callbacks of a run that Ctrl-C abandoned,
// or that ended, must not reach the next one.
let run_number = 0;
let discipline = null; // null while no run goes on.
let run_output = [];

function start_run() {
    run_number += 1;
    const this_run = run_number;
    terminal.reset();
    status_line.textContent = '';
    start_again.hidden = true;
    run_output = [];
    discipline = new LineDiscipline(text => terminal.write(text));
    const streams = {
        read: maximum => discipline.read(maximum),
        write: bytes => {
            if (this_run === run_number) {
                // Copied: the bytes lie in the program's memory, which its
                // next write reuses before xterm has drawn these.
                const copy = bytes.slice();
                run_output.push(copy);
                terminal.write(copy);
            }
            return true;
        },
    };
    run_degreeswapper(module_bytes, streams).then(
        status => { if (this_run === run_number) end_run(`Degreeswapper ended with status ${status}.`); },
        error => { if (this_run === run_number) end_run(`Degreeswapper failed: ${error}.`); });
}

// An interrupted program is left waiting for a read that never comes, and
// is dropped with it.
function end_run(message) {
    run_number += 1;
    discipline = null;
    status_line.textContent = `${message} Press Enter or the button to start again.`;
    start_again.hidden = false;
}

terminal.onData(keys => {
    if (discipline === null) {
        if (keys.includes('\r'))
            start_run();
    } else if (!discipline.take_keys(keys)) {
        end_run(`Degreeswapper was stopped by Ctrl-C (status ${interrupted_status}, as a shell reports it).`);
    }
});
start_again.addEventListener('click', () => {
    start_run();
    terminal.focus();
});

/* ===== Test hook ===== */

// Runs the program on INPUT, a Uint8Array, past the terminal and its line
// editing; resolves to { output, status }, output being its exact bytes.
function run_on_bytes(input) {
    let unread = input;
    const output = [];
    const streams = {
        read: maximum => {
            const block = unread.subarray(0, maximum);
            unread = unread.subarray(block.length);
            return block;
        },
        write: bytes => { output.push(bytes.slice()); return true; },
    };
    return run_degreeswapper(module_bytes, streams).then(status => ({ output: join_bytes(output), status }));
}

function join_bytes(blocks) {
    const joined = new Uint8Array(blocks.reduce((size, block) => size + block.length, 0));
    let at = 0;
    for (const block of blocks) {
        joined.set(block, at);
        at += block.length;
    }
    return joined;
}

globalThis.degreeswapper_page = {
    terminal,
    run_on_bytes,
    // What the program of the run on the terminal wrote so far.
    run_output: () => join_bytes(run_output),
    // Shows TEXT, news from outside the run, in the status line, until the
    // run's end replaces it.
    note: text => { status_line.textContent = text; },
};

/* ===== Start ===== */

// The module compiles in the background meanwhile the terminal is laid
// out: a terminal not yet opened keeps what it is given.
start_run();
terminal.open(document.getElementById('terminal'));
fit_rows();
window.addEventListener('resize', fit_rows);
terminal.focus();

})();
