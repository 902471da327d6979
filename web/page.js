// SPDX-License-Identifier: MIT
// The page's dialogue: the program's output as the page's own transcript,
// and a native text field for the answers, which the browser edits. This
// file adds only what a terminal in its line mode adds and the browser
// has no control for: whole lines handed to the program, the end of input,
// Ctrl-C, and the start and end of each run. The program itself runs
// through run_degreeswapper (wasi_host.js).
'use strict';

// Written by the build: see "Files of one build" below.
(globalThis.degreeswapper_builds = globalThis.degreeswapper_builds || []).push('degreeswapper build 0');

(function () {

/* ===== Settings ===== */

// What a shell reports for a program ended by Ctrl-C (128 + SIGINT).
const interrupted_status = 130;
const start_again_hint = 'Press Enter or Start again to run it again.';

/* ===== Input queue ===== */

// How long the program may run on text already sent before the browser
// gets its turn: a pasted batch of thousands of lines is taken in slices
// of this many milliseconds, between which the page is drawn and the
// buttons answer.
const slice_ms = 25;

// Holds the text sent until the program reads it. A read gets at most one
// sent piece, as a read from a terminal gets at most one line; an empty
// piece is the end of input. Each piece is echoed as the program starts
// reading it, so that answers typed ahead show after their questions.
class InputQueue {
    // `echo(text)` shows a piece in the transcript.
    constructor(echo) {
        this.echo = echo;
        this.sent = []; // { bytes, text }, text null once echoed.
        this.reader = null; // The program's read, while it waits.
        this.slice_start = performance.now();
        this.dropped = false;
    }

    send(text) {
        if (this.dropped)
            return;
        this.sent.push({ bytes: new TextEncoder().encode(text), text });
        if (this.reader !== null) {
            const reader = this.reader;
            this.reader = null;
            this.slice_start = performance.now();
            reader.resolve(this.take(reader.maximum));
        }
    }

    // Drops what was sent and not yet read: a program stopped while it
    // works through a paste reads nothing more and waits for ever.
    drop() {
        this.dropped = true;
        this.sent = [];
        this.reader = null;
    }

    take(maximum) {
        const first = this.sent[0];
        if (first.text !== null) {
            this.echo(first.text);
            first.text = null;
        }
        if (first.bytes.length <= maximum)
            return this.sent.shift().bytes;
        const bytes = first.bytes;
        first.bytes = bytes.subarray(maximum);
        return bytes.subarray(0, maximum);
    }

    // The program's read: at most MAXIMUM bytes of the first piece sent,
    // at once if there is one and the slice has time left, else once the
    // browser has had its turn or once a piece is sent.
    read(maximum) {
        if (this.sent.length > 0 && performance.now() - this.slice_start < slice_ms)
            return this.take(maximum);
        return new Promise(resolve => {
            this.reader = { resolve, maximum };
            if (this.sent.length > 0) {
                setTimeout(() => {
                    if (this.reader === null || this.reader.resolve !== resolve || this.sent.length === 0)
                        return;
                    this.reader = null;
                    this.slice_start = performance.now();
                    resolve(this.take(maximum));
                }, 0);
            }
        });
    }
}

/* ===== Transcript ===== */

const dialogue = document.getElementById('dialogue');
const session = document.getElementById('session');
const transcript = document.getElementById('transcript');
const answer = document.getElementById('answer');
const controls = document.getElementById('controls');

// The transcript's finished lines stand in blocks of a few dozen lines,
// which the browser lays out each on its own (page.css): a line added to
// the last block lays out none of the others, so an answer costs the same
// at the two thousandth as at the first. The unfinished last line stays a
// text node of its own, after the blocks, in the line the field continues.
// All of it stays in the page, to read, select, copy and search.
const lines_per_block = 32;
let last_block = null;
let last_block_lines = 0;
let unfinished = document.createTextNode('');

function clear_transcript() {
    transcript.textContent = '';
    last_block = null;
    last_block_lines = 0;
    unfinished = document.createTextNode('');
    transcript.append(unfinished);
}

// Adds LINES, whole lines each ending in a line feed, to the blocks.
function add_lines(lines) {
    let from = 0;
    while (from < lines.length) {
        if (last_block === null || last_block_lines >= lines_per_block) {
            last_block = document.createElement('div');
            last_block_lines = 0;
            transcript.insertBefore(last_block, unfinished);
        }
        let to = from;
        while (last_block_lines < lines_per_block && to < lines.length) {
            to = lines.indexOf('\n', to) + 1;
            last_block_lines += 1;
        }
        last_block.append(lines.slice(from, to));
        from = to;
    }
}

// The page scrolls once per frame however many writes came, so that the
// field with its focus ring and the buttons below it lie inside the
// visible part of the page, also when a phone's keyboard covers some of
// it or the page is zoomed in; once the run has ended, the status line
// and its button.
let scroll_pending = false;
function keep_in_view() {
    if (scroll_pending)
        return;
    scroll_pending = true;
    requestAnimationFrame(() => {
        scroll_pending = false;
        const targets = queue !== null ? [answer, controls] : start_again.hidden ? [status_line] : [status_line, start_again];
        const by = distance_to_view(targets);
        if (by === 0)
            return;
        window.scrollBy(0, by);
        // Zoomed in, the visible part moves inside the window, and
        // Chromium's window scrolls no further than the page's end: the
        // browser brings the targets into the visible part instead
        // (scroll-margin in page.css leaves room for the focus ring).
        const rest = distance_to_view(targets);
        if (rest > 0)
            targets.at(-1).scrollIntoView({ block: 'end' });
        if (rest < 0 || (rest > 0 && distance_to_view(targets) < 0))
            targets[0].scrollIntoView({ block: 'start' });
    });
}

// How far down the page must scroll for TARGETS to lie in its visible
// part (window.visualViewport: less than the window under a keyboard or a
// zoom), negative for up, 0 if they do or within a pixel.
function distance_to_view(targets) {
    // Room for the focus ring, drawn outside the field.
    const margin = 8;
    const top = Math.min(...targets.map(target => target.getBoundingClientRect().top)) - margin;
    const bottom = Math.max(...targets.map(target => target.getBoundingClientRect().bottom)) + margin;
    const visible = window.visualViewport;
    const visible_top = visible ? visible.offsetTop : 0;
    const visible_bottom = visible ? visible.offsetTop + visible.height : window.innerHeight;
    // The bottom first: where the targets are higher than what is
    // visible, the field, on top, wins.
    let by = 0;
    if (bottom > visible_bottom)
        by = bottom - visible_bottom;
    if (top - by < visible_top)
        by = top - visible_top;
    return Math.abs(by) < 1 ? 0 : by;
}

function show(text) {
    if (text !== '') {
        const joined = unfinished.data + text;
        const end = joined.lastIndexOf('\n') + 1;
        if (end > 0)
            add_lines(joined.slice(0, end));
        unfinished.data = joined.slice(end);
    }
    keep_in_view();
}

// The question that TEXT, the program's output since its last read, ends
// with: its last paragraph, on one line; null when it wrote nothing.
function question_in(text) {
    const paragraphs = text.split(/\n[ \t]*\n/).map(paragraph => paragraph.replace(/\s+/g, ' ').trim());
    return paragraphs.filter(paragraph => paragraph !== '').pop() || null;
}

/* ===== Module ===== */

// Compiled once for every run. Rejects with a StartError where no run can
// work: no WebAssembly or no gzip in this browser, or a host's policy
// refusing WebAssembly; with another error where the module's script is
// damaged.
class StartError extends Error {}

async function compile_module() {
    if (typeof WebAssembly !== 'object' || typeof DecompressionStream !== 'function')
        throw new StartError('no WebAssembly or no DecompressionStream');
    // Compiled as it is unzipped, which brought the first prompt a few ms
    // sooner than unzipping it whole first. gzip's own check fails a copy
    // cut short or altered; that failure is noted as it is read, and the
    // module's stream merely ends there, so that the compilation fails on
    // a module cut short: a stream that errs would be reported by Firefox
    // as an uncaught error of its own, beside the page's message.
    const decompressor = new DecompressionStream('gzip');
    const writer = decompressor.writable.getWriter();
    // Their rejections are the failure read below again.
    writer.write(decode_base64(globalThis.degreeswapper_module)).catch(() => {});
    writer.close().catch(() => {});
    const unzipped = decompressor.readable.getReader();
    let damage = null;
    const module_stream = new ReadableStream({
        async pull(controller) {
            try {
                const { done, value } = await unzipped.read();
                if (done)
                    controller.close();
                else
                    controller.enqueue(value);
            } catch (error) {
                damage = error;
                controller.close();
            }
        },
    });
    try {
        return await WebAssembly.compileStreaming(new Response(module_stream, { headers: { 'Content-Type': 'application/wasm' } }));
    } catch (error) {
        if (damage !== null)
            throw damage;
        throw new StartError(String(error));
    }
}

// The browser's own decoder where it has one, else a plain loop, several
// times faster than a callback per byte.
function decode_base64(text) {
    if (Uint8Array.fromBase64)
        return Uint8Array.fromBase64(text);
    const binary = atob(text);
    const bytes = new Uint8Array(binary.length);
    for (let index = 0; index < binary.length; index++)
        bytes[index] = binary.charCodeAt(index);
    return bytes;
}

const compiled_module = typeof globalThis.degreeswapper_module === 'string' ? compile_module() : null;

/* ===== Runs ===== */

const status_line = document.getElementById('status');
const start_again = document.getElementById('start-again');
const end_input_button = document.getElementById('end-input');
const stop_button = document.getElementById('stop');

// Each run has its number: the callbacks of a run that was stopped, or
// that ended, must not reach the next one.
let run_number = 0;
let queue = null; // null while no run goes on.
let run_output = [];
let can_start = true;

function set_running(running) {
    end_input_button.disabled = !running;
    stop_button.disabled = !running;
    start_again.hidden = running || !can_start;
}

function start_run() {
    run_number += 1;
    const this_run = run_number;
    clear_transcript();
    status_line.textContent = '';
    answer.value = '';
    recalled = sent_answers.length;
    draft = '';
    answer.setAttribute('aria-label', 'Answer');
    set_running(true);
    run_output = [];
    // This run's own: a run stopped before its module started, or
    // stopped while it waits, must not reach the next one's transcript.
    const is_current = () => this_run === run_number;
    const run_queue = new InputQueue(text => { if (is_current()) show(text); });
    queue = run_queue;
    const decoder = new TextDecoder();
    let since_read = '';
    let started = false;
    const streams = {
        read: maximum => {
            started = true;
            const question = question_in(since_read);
            if (question !== null && is_current())
                answer.setAttribute('aria-label', question);
            since_read = '';
            return run_queue.read(maximum);
        },
        write: bytes => {
            started = true;
            if (is_current()) {
                // Copied: the bytes lie in the program's memory, which its
                // next write reuses.
                run_output.push(bytes.slice());
                const text = decoder.decode(bytes, { stream: true });
                since_read += text;
                show(text);
            }
            return true;
        },
    };
    compiled_module.then(module => is_current() ? run_degreeswapper(module, streams) : null).then(
        status => { if (is_current()) end_run(ending_message(status)); },
        error => {
            // A module already compiled cannot fail to compile again: a
            // CompileError before the program's first read or write is
            // WebKit refusing to instantiate it under a host's policy,
            // which it only does at that point.
            if (error instanceof StartError || (!started && error instanceof WebAssembly.CompileError))
                cannot_start('Degreeswapper cannot start here: this browser is too old or has WebAssembly turned off, or the site this page comes from does not allow WebAssembly. ' +
                    'Open the page in a current browser with WebAssembly on, or from a copy of its folder on your computer.');
            else if (is_current() && !started)
                cannot_start('Degreeswapper could not start: the program in this copy of the page is damaged. Download the page again.');
            else if (is_current())
                end_run('Degreeswapper failed: the program stopped on an internal error.');
        });
}

function ending_message(status) {
    if (status === 0)
        return 'Degreeswapper has ended (status 0).';
    if (status === 1)
        return 'Degreeswapper stopped because its input ended (status 1).';
    return `Degreeswapper ended with status ${status}.`;
}

// A stopped program is left waiting for a read that never comes, and is
// dropped with it.
function end_run(message) {
    run_number += 1;
    if (queue !== null)
        queue.drop();
    queue = null;
    answer.value = '';
    answer.setAttribute('aria-label', 'Start again: press Enter');
    set_running(false);
    status_line.textContent = `${message} ${start_again_hint}`;
    keep_in_view();
}

function cannot_start(message) {
    can_start = false;
    end_run(message);
    status_line.textContent = message;
    status_line.classList.add('problem');
    dialogue.hidden = true;
}

function stop_run() {
    show('^C');
    end_run(`Degreeswapper was stopped (status ${interrupted_status}, as after Ctrl-C).`);
}

/* ===== Answers ===== */

// The answers sent in the page's life, for Up and Down; `recalled` is the
// one shown, sent_answers.length while the field holds a new one, kept in
// `draft` meanwhile.
const sent_answers = [];
let recalled = 0;
let draft = '';

// Sends TEXT as typed, with ENDING after it ('\n' for Enter, '' for
// Ctrl-D).
function send(text, ending) {
    queue.send(text + ending);
    if (text !== '' && sent_answers[sent_answers.length - 1] !== text)
        sent_answers.push(text);
    recalled = sent_answers.length;
    draft = '';
}

function end_input() {
    if (answer.value !== '')
        send(answer.value, '');
    answer.value = '';
    queue.send('');
}

function recall(step) {
    const index = recalled + step;
    if (index < 0 || index > sent_answers.length)
        return;
    if (recalled === sent_answers.length)
        draft = answer.value;
    recalled = index;
    answer.value = index === sent_answers.length ? draft : sent_answers[index];
    answer.setSelectionRange(answer.value.length, answer.value.length);
}

// The letter of a shortcut: on a layout without Latin letters (Cyrillic,
// Greek) the Latin letter of the key's place, as browsers take their own
// Ctrl+C; elsewhere the letter the layout gives.
function shortcut_letter(event) {
    const key = event.key.toLowerCase();
    if (key.length === 1 && !/[ -~]/.test(key) && /^Key[A-Z]$/.test(event.code))
        return event.code.slice(3).toLowerCase();
    return key;
}

function has_selection() {
    return answer.selectionStart !== answer.selectionEnd || String(window.getSelection()) !== '';
}

answer.addEventListener('keydown', event => {
    // A key that ends an input method's composition belongs to it (Safari
    // reports such a key by its key code 229 alone).
    if (event.isComposing || event.keyCode === 229 || !can_start)
        return;
    const control = event.ctrlKey && !event.altKey && !event.metaKey;
    if (event.key === 'Enter') {
        event.preventDefault();
        if (queue === null) {
            start_run();
        } else {
            const text = answer.value;
            answer.value = '';
            send(text, '\n');
        }
    } else if (queue === null) {
        return;
    } else if (control && shortcut_letter(event) === 'd') {
        // In an empty field the end of input; after text, that text sent
        // without a line feed, as at a terminal.
        event.preventDefault();
        const text = answer.value;
        answer.value = '';
        if (text === '')
            queue.send('');
        else
            send(text, '');
    } else if (event.key === 'ArrowUp' || event.key === 'ArrowDown') {
        event.preventDefault();
        recall(event.key === 'ArrowUp' ? -1 : 1);
    }
});

// Ctrl-C copies what is selected, anywhere on the page, as browsers and
// Windows Terminal do; with nothing selected it stops the program. Keys
// typed where nothing takes them (after selecting text in the
// transcript), and Ctrl+V, go to the field, as a terminal takes them.
document.addEventListener('keydown', event => {
    const control = event.ctrlKey && !event.altKey && !event.metaKey && !event.shiftKey;
    const typed = event.key.length === 1 && !event.ctrlKey && !event.altKey && !event.metaKey;
    if (control && shortcut_letter(event) === 'c' && queue !== null && !has_selection()) {
        event.preventDefault();
        stop_run();
    } else if (document.activeElement === document.body && can_start &&
               (typed || (control && shortcut_letter(event) === 'v'))) {
        answer.focus();
    }
});

// Once the program has ended, only Enter or a paste starts it again: other
// text typed then would go nowhere.
answer.addEventListener('beforeinput', event => {
    if (queue === null && event.inputType !== 'insertFromPaste' && event.cancelable)
        event.preventDefault();
});
answer.addEventListener('input', () => {
    if (queue === null)
        answer.value = '';
});

// Each whole line pasted is sent as if typed; the rest stays in the field.
answer.addEventListener('paste', event => {
    const pasted = event.clipboardData.getData('text/plain');
    if (!/[\r\n]/.test(pasted) && queue !== null)
        return;
    event.preventDefault();
    if (queue === null)
        start_run();
    const value = answer.value;
    const before = value.slice(0, answer.selectionStart);
    const lines = (before + pasted).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines)
        send(line, '\n');
    answer.value = rest + value.slice(answer.selectionEnd);
    answer.setSelectionRange(rest.length, rest.length);
});

/* ===== Buttons ===== */

// Each leaves the keyboard in the field, where the next answer goes.
end_input_button.addEventListener('click', () => {
    if (queue !== null)
        end_input();
    answer.focus();
});
stop_button.addEventListener('click', () => {
    if (queue !== null)
        stop_run();
    answer.focus();
});
start_again.addEventListener('click', () => {
    start_run();
    answer.focus();
});
// A click in the transcript is a click at its end, as in a terminal,
// unless it selected text to copy.
session.addEventListener('click', () => {
    if (String(window.getSelection()) === '')
        answer.focus();
});
if (window.visualViewport)
    window.visualViewport.addEventListener('resize', keep_in_view);

/* ===== Test hook ===== */

// Runs the program on INPUT, a Uint8Array, past the field and the
// transcript; resolves to { output, status }, output being its exact bytes.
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
    return compiled_module.then(module => run_degreeswapper(module, streams))
        .then(status => ({ output: join_bytes(output), status }));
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
    run_on_bytes,
    // What the program of the current run wrote so far.
    run_output: () => join_bytes(run_output),
    // Shows TEXT in the status line; the end of the run replaces it.
    note: text => { status_line.textContent = text; },
};

/* ===== Files of one build ===== */

// The page, its style sheet and its scripts each carry their build's stamp
// (packaging/web/service_worker.cmake). A browser may take some files past the
// offline store while a new deployment takes over, and so give this page
// files of two builds: it is then loaded again, a few times at most.
function builds_loaded() {
    const page = document.querySelector('meta[name="degreeswapper-build"]');
    const style = getComputedStyle(document.documentElement).getPropertyValue('--degreeswapper-build').trim().replace(/^['"]|['"]$/g, '');
    return new Set([page ? page.content : '', style, ...globalThis.degreeswapper_builds]);
}

function reload_if_mixed() {
    const key = 'degreeswapper reloads';
    let reloads = 0;
    try {
        reloads = Number(sessionStorage.getItem(key) || 0);
        if (builds_loaded().size > 1 && reloads < 3) {
            sessionStorage.setItem(key, String(reloads + 1));
            location.reload();
            return true;
        }
        sessionStorage.removeItem(key);
    } catch {
        // Without session storage the page runs on as it loaded.
    }
    return false;
}

/* ===== Start ===== */

// Shown only where this script runs: without it, the page is its
// <noscript> message, or, where scripts run, its message that its folder
// is incomplete, which stays where the module's script is missing too.
if (reload_if_mixed()) {
    can_start = false;
} else if (typeof globalThis.degreeswapper_module === 'string' && typeof run_degreeswapper === 'function') {
    document.getElementById('incomplete').remove();
    dialogue.hidden = false;
    start_run();
    answer.focus();
} else {
    can_start = false;
}

})();
