// SPDX-License-Identifier: MIT
// The page in one browser engine, headless, opened from file:// as a
// person opens it, in three windows (a desktop's, a phone's with touch,
// 320 pixels wide):
// the README's session typed key by key, the buttons that end the input
// and stop the program, and axe-core's accessibility rules. Then, once
// each: answers from input methods, copying, the keyboard's way through
// the page, the dark scheme, a host's security policy, the end of input
// mid-line, a long pasted line, what happens after the end, a module that
// cannot start and a host that refuses WebAssembly, and every transcript
// case fed to the program past the page, byte for byte.
// Usage: node browser_test.js ENGINE PAGE_FOLDER CASES_FOLDER README ARTEFACTS_FOLDER
// ENGINE is chromium, firefox or webkit (tests/browsers.js starts it); each result
// is named after it. ARTEFACTS_FOLDER receives the finished sample
// session's screenshot in each window (ENGINE_desktop.png, ENGINE_phone.png,
// ENGINE_320.png).
'use strict';

const { test: node_test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const zlib = require('node:zlib');
const { pathToFileURL } = require('node:url');
const {
    engine_named, browser_version, start_browsers, new_page, set_window, needing, load_page, page_folder_for, harness_files,
    press, insert_text, compose, press_control_on_layout, clipboard_reader, check_keyboard_focus, double_text_size,
    pinch_zoom, watch_long_tasks,
} = require('./browsers.js');
const { start_static_server } = require('./static_server.js');

const [engine_name, built_page_folder, cases_folder, readme, artefacts] = process.argv.slice(2);
const engine = engine_named(engine_name);
// Each result names the engine it ran in.
const test = (name, ...rest) => node_test(`${engine.name}: ${name}`, ...rest);
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-browser-'));
// The built page, or the copy of it the engine needs.
const page_folder = page_folder_for(engine, built_page_folder, profile);
const page_url = pathToFileURL(path.join(page_folder, 'index.html')).href;
// Long enough for a loaded machine; a page that works answers in milliseconds.
const patience_ms = 15000;
// The policy a host may send, as docs/packaging.md gives it.
const host_policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const result_line = '98.6° Fahrenheit is the same as 37.00° Celsius';

/* ===== Expected text ===== */

// The README's sample session: the program's part cut before each typed
// answer (the lines holding only `a`, `98.6`, `n`), and the whole text as
// a terminal shows it, between the command line and the shell's prompt.
function readme_session() {
    const text = fs.readFileSync(readme, 'utf8');
    const start = text.indexOf('$ ./build/degreeswapper\n') + '$ ./build/degreeswapper\n'.length;
    const end = text.indexOf('$ \n```', start);
    assert.ok(start > 0 && end > start, 'the README has no sample session');
    const session = text.slice(start, end);
    const answers = ['a', '98.6', 'n'];
    const parts = [];
    let from = 0;
    for (const answer of answers) {
        const at = session.indexOf(`\n${answer}\n`, from) + 1;
        assert.ok(at > 0, `the README's session has no answer ${answer}`);
        parts.push(session.slice(from, at));
        from = at + answer.length + 1;
    }
    parts.push(session.slice(from));
    return { answers, parts, session };
}

function read_case(name) {
    const base = path.join(cases_folder, name);
    const status_file = `${base}.status`;
    return {
        input: fs.readFileSync(`${base}.in`),
        output: fs.readFileSync(`${base}.out`),
        status: fs.existsSync(status_file) ? Number(fs.readFileSync(status_file, 'utf8')) : 0,
    };
}

/* ===== Browser ===== */

let browsers;

before(async () => {
    browsers = await start_browsers(engine);
    console.log(`# ${engine.name}: ${await browser_version(engine, browsers.browser)}`);
});

after(async () => {
    try {
        await browsers?.close();
    } finally {
        fs.rmSync(profile, { recursive: true, force: true });
    }
});

// Every page opened by a test; any error its scripts throw, or print on
// the console, fails the test.
// WebKitWebDriver runs one browser at a time: a row that needs another
// page closes its first with close_pages().
const opened = [];
async function close_pages() {
    const pages = opened.splice(0);
    for (const { context } of pages)
        await context.close();
    for (const { errors } of pages)
        assert.deepEqual(errors, []);
}
afterEach(close_pages);

const windows = [
    { name: 'desktop', width: 1280, height: 900 },
    { name: 'phone', width: 412, height: 839, mobile: true },
    { name: '320', width: 320, height: 640 },
];

// Opens URL (the page from file:// by default) in a new incognito context,
// in WINDOW and COLOR_SCHEME; T, the running test, is told what the engine
// cannot do of them, and of a load the engine lost. A console error
// matching EXPECTED_ERROR, the browser's own report of what the test
// provokes, is not the page's.
async function open_page({ t, window = windows[0], url = page_url, color_scheme = 'light', expected_error = null }) {
    if (typeof t?.diagnostic !== 'function')
        throw new Error('open_page needs the running test, { t }');
    const context = await browsers.new_context(t, color_scheme);
    const { page, errors } = await new_page(engine, context, { t, window, color_scheme, expected_error });
    opened.push({ context, errors });
    await load_page(t, engine, page, { url, ready: loaded });
    return page;
}

// Whether the page has loaded, for load_page.
function loaded() {
    return document.readyState === 'complete' || null;
}

async function text_of(page, selector) {
    return page.$eval(selector, element => element.textContent);
}

async function value_of(page, selector) {
    return page.$eval(selector, element => element.value);
}

async function transcript(page) {
    return text_of(page, '#transcript');
}

// Waits until the transcript holds EXPECTED, and fails with what it holds
// instead after patience_ms.
async function wait_for_transcript(page, expected) {
    await page.waitForFunction(text => document.getElementById('transcript').textContent === text,
        { timeout: patience_ms, polling: 20 }, expected).catch(() => {});
    assert.equal(await transcript(page), expected);
}

async function wait_for_status(page, expected) {
    await page.waitForFunction(text => document.getElementById('status').textContent.startsWith(text),
        { timeout: patience_ms, polling: 20 }, expected).catch(() => {});
    assert.equal((await text_of(page, '#status')).slice(0, expected.length), expected);
}

async function run_output(page) {
    return Buffer.from(await page.evaluate(() => Array.from(globalThis.degreeswapper_page.run_output())));
}

// Pastes TEXT into the answer field, as a browser does. Firefox leaves a
// made-up event's clipboardData out and takes its own dataType and data.
async function paste(page, text) {
    await page.evaluate(pasted => {
        const clipboard = new DataTransfer();
        clipboard.setData('text/plain', pasted);
        document.getElementById('answer').dispatchEvent(new ClipboardEvent('paste',
            { clipboardData: clipboard, dataType: 'text/plain', data: pasted, bubbles: true, cancelable: true }));
    }, text);
}

// Types the README's session's answers key by key, each once the text that
// asks for it is shown, so that a question not shown before the program
// waits stalls the session; the transcript then is the README's session.
async function type_readme_session(page) {
    const { answers, parts, session } = readme_session();
    let expected = '';
    for (const [index, answer] of answers.entries()) {
        expected += parts[index];
        await wait_for_transcript(page, expected);
        await page.keyboard.type(`${answer}\n`, { delay: 5 });
        expected += `${answer}\n`;
    }
    await wait_for_transcript(page, session);
    await wait_for_status(page, 'Degreeswapper has ended (status 0).');
    assert.equal((await run_output(page)).toString('utf8'), parts.join(''));
}

// axe-core's rules' faults on the page, one string each. Its stylesheet
// rule would fetch the styles again, which a page from file:// refuses.
async function axe_violations(page, options) {
    await page.addScriptTag({ path: require.resolve('axe-core/axe.min.js') });
    const results = await page.evaluate(run_options => globalThis.axe.run(document, run_options), { ...options, preload: false });
    return results.violations.map(violation => `${violation.id}: ${violation.nodes.map(node => node.target.join(' ')).join(', ')}`);
}

const statuses = {
    ended: 'Degreeswapper has ended (status 0).',
    input_ended: 'Degreeswapper stopped because its input ended (status 1).',
    stopped: 'Degreeswapper was stopped (status 130',
};

/* ===== In each window ===== */

for (const window of windows) {
    const width = () => window.width;

    test(`${window.name}: the README's session, whole inside the window`, async t => {
        const page = await open_page({ t, window });
        await check_keyboard_focus(t, engine, page, id => assert.equal(id, 'answer'));
        await type_readme_session(page);
        const sizes = await page.evaluate(line => {
            const session = document.getElementById('session');
            const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
            const range = document.createRange();
            while (walker.nextNode()) {
                const at = walker.currentNode.data.indexOf(line);
                if (at >= 0) {
                    range.setStart(walker.currentNode, at);
                    range.setEnd(walker.currentNode, at + line.length);
                    break;
                }
            }
            const rows = Array.from(range.getClientRects());
            return {
                page: document.documentElement.scrollWidth,
                session: session.scrollWidth,
                result_rows: rows.length,
                result_left: Math.min(...rows.map(row => row.left)),
                result_right: Math.max(...rows.map(row => row.right)),
            };
        }, result_line);
        assert.ok(sizes.page <= width(), `the page is ${sizes.page} pixels wide`);
        assert.ok(sizes.session <= width(), `the transcript is ${sizes.session} pixels wide`);
        assert.ok(sizes.result_rows > 0, 'the result line is not shown');
        assert.ok(sizes.result_left >= 0 && sizes.result_right <= width(),
            `the result line runs from ${sizes.result_left} to ${sizes.result_right} pixels`);
        fs.mkdirSync(artefacts, { recursive: true });
        await page.screenshot({ path: path.join(artefacts, `${engine.name}_${window.name}.png`), fullPage: true });
    });

    test(`${window.name}: the buttons end the input and stop the program`, async t => {
        const { parts } = readme_session();
        const page = await open_page({ t, window });
        for (const [button, status] of [['#end-input', statuses.input_ended], ['#stop', statuses.stopped]]) {
            await wait_for_transcript(page, parts[0]);
            await page.keyboard.type('a\n');
            await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
            await (window.mobile ? page.tap(button) : page.click(button));
            await wait_for_status(page, status);
            assert.equal(await page.evaluate(() => document.activeElement.id), 'answer');
            await page.click('#start-again');
        }
    });

    test(`${window.name}: no accessibility fault after a conversion`, async t => {
        const page = await open_page({ t, window });
        await type_readme_session(page);
        const rules = { runOnly: { type: 'tag', values: ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa', 'best-practice'] } };
        assert.deepEqual(await axe_violations(page, rules), []);
    });
}

/* ===== Once ===== */

test('answers from insertText and from an input method, corrected while composed', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    await insert_text(t, engine, page, 'a');
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
    await compose(t, engine, page, ['9', '99', '9', '98', '98.', '98.6']);
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}`);
    await insert_text(t, engine, page, 'n');
    await page.keyboard.press('Enter');
    await wait_for_status(page, statuses.ended);
    assert.equal((await run_output(page)).toString('utf8'), parts.join(''));
});

test('Ctrl+C copies a selected result and the program runs on, Ctrl+V pastes it into the field; with nothing selected Ctrl+C stops the program', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    const check_clipboard = await clipboard_reader(t, engine, page, 'file://');
    await page.keyboard.type('a\n98.6\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}`);
    // From just left of the line's first character to past its last.
    const rows = await page.evaluate(line => {
        const walker = document.createTreeWalker(document.getElementById('transcript'), NodeFilter.SHOW_TEXT);
        let node = null;
        while (node === null && walker.nextNode())
            node = walker.currentNode.data.includes(line) ? walker.currentNode : null;
        const range = document.createRange();
        const at = node.data.indexOf(line);
        range.setStart(node, at);
        range.setEnd(node, at + line.length);
        const box = range.getBoundingClientRect();
        return { left: box.left, right: box.right, middle: (box.top + box.bottom) / 2 };
    }, result_line);
    await page.mouse.move(rows.left + 1, rows.middle);
    await page.mouse.down();
    await page.mouse.move(rows.right + 2, rows.middle, { steps: 5 });
    await page.mouse.up();
    // Copied once the selection shows, as a person copies: WebKit can take
    // a moment after the button's release.
    await page.waitForFunction(line => String(getSelection()).includes(line), { timeout: patience_ms, polling: 20 }, result_line);
    await press(page, 'Control+C');
    await check_clipboard(text => assert.equal(text.trim(), result_line));
    assert.equal(await text_of(page, '#status'), '');
    await press(page, 'Control+V');
    assert.equal((await value_of(page, '#answer')).trim(), result_line);
    await page.locator('#answer').fill('');
    await page.keyboard.type('y\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}y\n${parts[0]}`);
    await press(page, 'Control+C');
    await wait_for_status(page, statuses.stopped);
});

test('Tab from the field reaches the buttons, each with a visible focus ring', async t => {
    const page = await open_page({ t });
    for (const id of ['end-input', 'stop']) {
        await page.keyboard.press('Tab');
        const focus = await page.evaluate(() => {
            const style = getComputedStyle(document.activeElement);
            return { id: document.activeElement.id, outline: style.outlineStyle, width: parseFloat(style.outlineWidth), height: document.activeElement.getBoundingClientRect().height };
        });
        assert.equal(focus.id, id);
        assert.ok(focus.outline !== 'none' && focus.width >= 2, `${id}'s focus ring: ${focus.outline} ${focus.width}px`);
        assert.ok(focus.height >= 24, `${id} is ${focus.height} pixels high`);
    }
});

test('the transcript is a polite log, and the field is named after the question', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    assert.deepEqual(await page.$$eval('[role="log"]', logs => logs.map(log => log.getAttribute('aria-live'))), ['polite']);
    const question = 'If you would like to convert from Fahrenheit to Celsius please press a, or if you would like to convert from Celsius to Fahrenheit please press b';
    // The name as the browser's accessibility tree gives it.
    assert.equal((await page.$$(`aria/${question}[role="textbox"]`)).length, 1);
});

test('served with the security policy a host may send, the page runs a whole session', async t => {
    const server = await start_static_server({ folder: page_folder, prefix: '/degreeswapper/', headers: { 'Content-Security-Policy': host_policy } });
    try {
        const page = await open_page({ t, url: server.url });
        await type_readme_session(page);
        // Its worker installed, under the policy too.
        const controlled = await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: patience_ms })
            .then(() => true, () => false);
        const registration = await page.evaluate(() => navigator.serviceWorker.getRegistration().then(found => (found
            ? `installing ${found.installing?.state}, waiting ${found.waiting?.state}, active ${found.active?.state}` : 'none')));
        assert.ok(controlled, `no worker controls the page; its registration: ${registration}`);
    } finally {
        await server.close();
    }
});

test('in the dark scheme the text is readable', async t => {
    const page = await open_page({ t, color_scheme: 'dark' });
    await type_readme_session(page);
    assert.ok(await page.evaluate(() => matchMedia('(prefers-color-scheme: dark)').matches));
    assert.deepEqual(await axe_violations(page, { runOnly: { type: 'rule', values: ['color-contrast'] } }), []);
});

test('Up recalls the last answer, also in a run started again after Up and a stop', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await page.keyboard.type('a\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
    await page.keyboard.press('ArrowUp');
    assert.equal(await value_of(page, '#answer'), 'a');
    await page.locator('#answer').fill('98.6');
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}`);
    await page.keyboard.press('ArrowUp');
    await press(page, 'Control+C');
    await wait_for_status(page, statuses.stopped);
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, parts[0]);
    await page.keyboard.press('ArrowUp');
    assert.equal(await value_of(page, '#answer'), '98.6');
});

// On a Russian layout the keys of C and D give Cyrillic letters, with Ctrl too.
for (const [key, code, virtual_key, status] of [['с', 'KeyC', 67, statuses.stopped], ['в', 'KeyD', 68, statuses.input_ended]]) {
    test(`Ctrl+${code.slice(3)} on a layout without Latin letters (the key gives ${key})`, async t => {
        const { parts } = readme_session();
        const page = await open_page({ t });
        await page.keyboard.type('a\n');
        await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
        await press_control_on_layout(t, engine, page, { key, code, virtual_key });
        await wait_for_status(page, status);
    });
}

test('Ctrl-D after text sends it without a line feed: 98, Ctrl-D, .6, Enter converts 98.6', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await page.keyboard.type('a\n98');
    await press(page, 'Control+D');
    await page.keyboard.type('.6\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}`);
    assert.equal(await text_of(page, '#status'), '');
});

test('a pasted line longer than the program reads at once is taken whole', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    await paste(page, `${' '.repeat(65536)}a\n`);
    await page.waitForFunction(() => document.getElementById('transcript').textContent.endsWith('Celsius\n\n'), { timeout: patience_ms }).catch(() => {});
    assert.equal((await run_output(page)).toString('utf8'), parts[0] + parts[1]);
});

test('a pasted batch works like typing it', async t => {
    const batch = read_case('batch_of_300_conversions');
    const page = await open_page({ t });
    await paste(page, batch.input.toString('utf8'));
    await wait_for_status(page, statuses.ended);
    assert.ok((await run_output(page)).equals(batch.output), 'the output differs from batch_of_300_conversions.out');
});

test('after the end only Enter or a paste starts again: Ctrl-D in an empty field, then other keys', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    await press(page, 'Control+D');
    await wait_for_status(page, statuses.input_ended);
    assert.ok((await run_output(page)).equals(read_case('end_of_input_at_menu').output));
    const ended = await text_of(page, '#status');
    await page.keyboard.type('x');
    await press(page, 'Control+D');
    await press(page, 'Control+C');
    assert.equal(await value_of(page, '#answer'), '');
    assert.equal(await text_of(page, '#status'), ended);
    assert.equal(await transcript(page), parts[0]);
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, parts[0]);
    assert.equal(await text_of(page, '#status'), '');
    await press(page, 'Control+D');
    await wait_for_status(page, statuses.input_ended);
    await paste(page, 'a\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
});

// A copy of the page whose module's script sets the module to BASE64.
function page_with_module(name, base64) {
    const folder = path.join(profile, name);
    fs.cpSync(page_folder, folder, { recursive: true });
    fs.writeFileSync(path.join(folder, 'degreeswapper_module.js'), `globalThis.degreeswapper_module = '${base64}';\n`);
    return { url: pathToFileURL(path.join(folder, 'index.html')).href, close: () => {} };
}

// Where no run can work: the status line says so in plain words, never
// that the program ended, and offers no restart.
const damaged = 'Degreeswapper could not start: the program in this copy of the page is damaged.';
const cannot_run = [
    {
        name: 'an empty module (its header alone) in place of the program\'s',
        message: damaged,
        open: async () => page_with_module('empty_module', zlib.gzipSync(Buffer.from('\0asm\x01\0\0\0', 'latin1')).toString('base64')),
    },
    {
        name: 'a module cut short, as by a download that broke off',
        message: damaged,
        open: async () => {
            const whole = fs.readFileSync(path.join(page_folder, 'degreeswapper_module.js'), 'latin1').match(/= '([^']*)'/)[1];
            return page_with_module('module_cut_short', whole.slice(0, whole.length / 2 & ~3));
        },
    },
    {
        name: 'a host whose policy refuses WebAssembly',
        message: 'Degreeswapper cannot start here: this browser is too old or has WebAssembly turned off, or the site this page comes from does not allow WebAssembly.',
        expected_error: /Content Security Policy|wasm-unsafe-eval/,
        open: () => start_static_server({ folder: page_folder, headers: { 'Content-Security-Policy': "default-src 'self'" } }),
    },
];
for (const row of cannot_run) {
    test(`${row.name}: a clear message, and no ending`, async t => {
        const host = await row.open();
        try {
            const page = await open_page({ t, url: host.url, expected_error: row.expected_error });
            await wait_for_status(page, row.message);
            assert.doesNotMatch(await text_of(page, '#status'), /ended|status \d|Error/);
            for (const hidden of ['#start-again', '#answer'])
                assert.ok(await (await page.$(hidden)).isHidden(), `${hidden} is shown`);
        } finally {
            await host.close();
        }
    });
}

/* ===== Sizes, scrolling and long input ===== */

const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

test('the dialogue follows the browser\'s text size, and at 320 pixels and 200 % nothing scrolls sideways', async t => {
    const sizes = async page => page.evaluate(() => ['h1', '#session', '#answer', '#stop'].map(selector =>
        parseFloat(getComputedStyle(document.querySelector(selector)).fontSize)));
    const page = await open_page({ t });
    const normal = await sizes(page);
    await double_text_size(t, engine, page, { url: page_url, ready: loaded });
    const doubled = await sizes(page);
    assert.deepEqual(doubled.map((size, index) => size / normal[index] >= 1.9), doubled.map(() => true),
        `sizes ${normal.join(', ')} px became ${doubled.join(', ')} px with the text size doubled`);
    await close_pages();
    // 320 pixels at 200 % lay out as 160 pixels.
    const zoomed = await open_page({ t, window: { name: 'zoomed', width: 160, height: 320 } });
    await type_readme_session(zoomed);
    const widths = await zoomed.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.clientWidth]);
    assert.ok(widths[0] <= widths[1], `the page is ${widths[0]} pixels wide in a window of ${widths[1]}`);
});

// What of the field, with room for its focus ring, and of the two buttons
// lies outside the visible viewport, one string each.
async function outside_view(page) {
    // The page scrolls in the frame after a write.
    await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0))));
    return page.evaluate(() => {
        const visible = window.visualViewport;
        const view = { top: visible.offsetTop, bottom: visible.offsetTop + visible.height, left: visible.offsetLeft, right: visible.offsetLeft + visible.width };
        return [['answer', 3], ['end-input', 0], ['stop', 0]].flatMap(([id, ring]) => {
            const box = document.getElementById(id).getBoundingClientRect();
            const inside = box.top - ring >= view.top && box.bottom + ring <= view.bottom && box.left - ring >= view.left && box.right + ring <= view.right;
            return inside ? [] : [`${id} at ${box.left},${box.top} to ${box.right},${box.bottom}, the view ${view.left},${view.top} to ${view.right},${view.bottom}`];
        });
    });
}

for (const window of windows.slice(1)) {
    test(`${window.name}: after every answer the field with its focus ring and both buttons are in view, also with a keyboard on screen`, async t => {
        const { parts } = readme_session();
        const page = await open_page({ t, window });
        await wait_for_transcript(page, parts[0]);
        for (const [round, keyboard] of [[0, false], [1, false], [2, false], [3, true]]) {
            // An on-screen keyboard takes the window's lower half.
            if (keyboard)
                await set_window(engine, page, { ...window, height: Math.round(window.height / 2) });
            for (const answer of ['a', '98.6', 'y']) {
                // The program answers in one write, after the answer's echo.
                const before = (await transcript(page)).length + answer.length + 1;
                await page.keyboard.type(`${answer}\n`);
                await page.waitForFunction(length => document.getElementById('transcript').textContent.length > length,
                    { timeout: patience_ms, polling: 20 }, before);
                assert.deepEqual(await outside_view(page), [], `after answer ${answer} of round ${round + 1}`);
            }
        }
    });
}

// Starts counting the tasks the transcript grows in, until Stop is
// pressed: a message passed back and forth on a channel numbers each turn
// the page gives other tasks, and each growth notes the turn it came in.
// The first turn after the transcript has grown presses Stop, from a task
// of its own, as a person's click comes: a paste taken in slices is then
// midway, however fast the machine, while one taken whole is over.
function watch_growth_turns() {
    const watch = { turn: 0, grown: [], stopped: false };
    globalThis.growth_turns = watch;
    const transcript = document.getElementById('transcript');
    const stop = document.getElementById('stop');
    stop.addEventListener('click', () => { watch.stopped = true; }, true);
    const channel = new MessageChannel();
    channel.port1.onmessage = () => {
        watch.turn += 1;
        if (!watch.stopped && watch.grown.length > 0)
            stop.click();
        if (!watch.stopped)
            channel.port2.postMessage(null);
    };
    channel.port2.postMessage(null);
    new MutationObserver(() => {
        if (!watch.stopped && watch.grown.at(-1) !== watch.turn)
            watch.grown.push(watch.turn);
    }).observe(transcript, { childList: true, characterData: true, subtree: true });
}

// A real click on Stop is the buttons' rows'; here, where the page takes
// the whole paste in a quarter of a second, a click from the test could
// come after the end, and the page's own task presses Stop instead.
test('a pasted text of 5,000 lines leaves the page responsive, and Stop stops it midway', async t => {
    const { parts } = readme_session();
    const conversions = 1667;
    const lines = 'a\n98.6\ny\n'.repeat(conversions).split('\n').slice(0, 5000);
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    const long_tasks_so_far = await watch_long_tasks(t, engine, page);
    await page.evaluate(watch_growth_turns);
    await paste(page, `${lines.join('\n')}\n`);
    // After its first, the program writes each result as 98.60°.
    const results = () => page.evaluate(() => new TextDecoder().decode(globalThis.degreeswapper_page.run_output())
        .split('° Fahrenheit is the same as 37.00° Celsius').length - 1);
    await wait_for_status(page, statuses.stopped);
    const tasks = await page.evaluate(() => globalThis.growth_turns.grown.length);
    // The longest task is a diagnostic alone: a busy machine holds the
    // thread by itself.
    const long_tasks = await long_tasks_so_far();
    const converted = await results();
    t.diagnostic(`${engine.name}: ${converted} of ${conversions} conversions in ${tasks} task(s) before Stop; ` +
        `longest task ${long_tasks.length === 0 ? 'under 50' : Math.max(...long_tasks)} ms`);
    assert.ok(converted < conversions, `the paste was taken whole: all ${converted} conversions were made before another task had a turn`);
    await sleep(300);
    assert.equal(await results(), converted, 'the program went on after Stop');
});

/* ===== The page's folder incomplete ===== */

const incomplete = 'This page cannot run: its folder is incomplete';
// A copy of the page's folder holding only the files KEEP lets through.
function partial_folder(name, keep) {
    const folder = path.join(profile, name);
    fs.mkdirSync(folder, { recursive: true });
    for (const file of fs.readdirSync(page_folder).filter(keep))
        fs.copyFileSync(path.join(page_folder, file), path.join(folder, file));
    return folder;
}
// What each browser logs of a file it cannot load.
const missing_file = /ERR_FILE_NOT_FOUND|404|Failed to load|Loading failed|NS_ERROR_FILE_NOT_FOUND|Not Found/;
// What a copy of the page holds for the test goes with index.html.
const kept = file => file === 'index.html' || harness_files.includes(file);
const incomplete_folders = [
    { name: 'index.html alone', keep: kept },
    { name: 'index.html with its style sheet', keep: file => kept(file) || file === 'page.css' },
    { name: 'every file but the module\'s script', keep: file => file !== 'degreeswapper_module.js' },
    { name: 'index.html alone, served with the strict policy', keep: kept, policy: host_policy },
];
for (const row of incomplete_folders) {
    test(`opened without its files (${row.name}): the page says to unzip or copy the whole folder`, async t => {
        const folder = partial_folder(row.name.replace(/\W+/g, '_'), row.keep);
        const host = row.policy ? await start_static_server({ folder, headers: { 'Content-Security-Policy': row.policy } }) : null;
        try {
            const page = await open_page({ t, url: host ? host.url : pathToFileURL(path.join(folder, 'index.html')).href, expected_error: missing_file });
            const text = await page.evaluate(() => document.body.innerText);
            assert.ok(text.includes(incomplete) && /unzip the whole zip/.test(text) && /copy the whole folder/.test(text), text);
            assert.ok(await (await page.$('#answer')).isHidden(), '#answer is shown');
        } finally {
            await host?.close();
        }
    });
}

/* ===== Runs and answers ===== */

test('a run that fails after it started says so and offers Start again', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    // The next run's host fails on its second read.
    await page.evaluate(() => {
        const run = globalThis.run_degreeswapper;
        globalThis.run_degreeswapper = (module, io) => {
            let reads = 0;
            return run(module, { ...io, read: maximum => { reads += 1; if (reads === 2) throw new Error('read failed'); return io.read(maximum); } });
        };
    });
    await press(page, 'Control+D');
    await wait_for_status(page, statuses.input_ended);
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, parts[0]);
    await page.keyboard.type('a\n');
    await wait_for_status(page, 'Degreeswapper failed: the program stopped on an internal error.');
    assert.ok(!(await (await page.$('#start-again')).isHidden()), 'no Start again');
    await page.click('#start-again');
    await wait_for_transcript(page, parts[0]);
});

test('Down after Up from the newest answer brings back the unsent draft', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await page.keyboard.type('a\n');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
    await page.keyboard.type('98');
    for (const [key, value] of [['ArrowUp', 'a'], ['ArrowDown', '98']]) {
        await page.keyboard.press(key);
        assert.equal(await value_of(page, '#answer'), value, `after ${key}`);
    }
});

test('a pasted line longer than the program reads at once is echoed once', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    const line = `${' '.repeat(65536)}a\n`;
    await paste(page, line);
    await wait_for_transcript(page, `${parts[0]}${line}${parts[1]}`);
});

test('End input with text in the field sends the text first: 98.6 converts, then status 1', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await page.keyboard.type('a\n98.6');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
    await page.click('#end-input');
    await wait_for_status(page, statuses.input_ended);
    assert.ok((await run_output(page)).toString('utf8').startsWith(parts[0] + parts[1] + parts[2]), 'no conversion before the end');
});

test('Ctrl+C with text selected in the field copies it and does not stop the program', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await page.keyboard.type('a\n98.6');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}`);
    await page.evaluate(() => document.getElementById('answer').select());
    await press(page, 'Control+C');
    await page.keyboard.press('End');
    await page.keyboard.press('Enter');
    await wait_for_transcript(page, `${parts[0]}a\n${parts[1]}98.6\n${parts[2]}`);
    assert.equal(await text_of(page, '#status'), '');
});

test('the status line is announced, and after the end the field is named after what Enter does', async t => {
    const { parts } = readme_session();
    const page = await open_page({ t });
    await wait_for_transcript(page, parts[0]);
    await press(page, 'Control+D');
    await wait_for_status(page, statuses.input_ended);
    const status = await page.$$eval('[role="status"]', found => found.map(element => element.textContent));
    assert.equal(status.length, 1, `${status.length} elements have the role status`);
    assert.ok(status[0].startsWith(statuses.input_ended), status[0]);
    // The name as the browser's accessibility tree gives it.
    assert.equal((await page.$$('aria/Start again: press Enter[role="textbox"]')).length, 1);
});

test('every transcript case, fed past the page, writes its output byte for byte', async t => {
    const page = await open_page({ t });
    const names = fs.readdirSync(cases_folder).filter(file => file.endsWith('.in')).map(file => file.slice(0, -3)).sort();
    assert.ok(names.length > 0, 'no transcript case');
    const failures = [];
    for (const name of names) {
        const expected = read_case(name);
        const result = await page.evaluate(async input => {
            const { output, status } = await globalThis.degreeswapper_page.run_on_bytes(Uint8Array.from(input));
            return { output: Array.from(output), status };
        }, Array.from(expected.input));
        if (!Buffer.from(result.output).equals(expected.output) || result.status !== expected.status)
            failures.push(`${name}: status ${result.status}, ${Buffer.from(result.output).equals(expected.output) ? 'the same output' : 'another output'}`);
    }
    assert.deepEqual(failures, []);
});

/* ===== The page's folder whole, and a zoomed view ===== */

// The paragraph that says the folder is incomplete stands in index.html
// itself; page.js must take it away once the page can run.
const complete_pages = [
    { name: 'opened from file://', open: async () => ({ url: page_url, close: () => {} }) },
    { name: 'served with the policy a host may send', open: () => start_static_server({ folder: page_folder, headers: { 'Content-Security-Policy': host_policy } }) },
];
for (const row of complete_pages) {
    test(`${row.name}, the page that runs says nothing of an incomplete folder`, async t => {
        const { parts } = readme_session();
        const host = await row.open();
        try {
            const page = await open_page({ t, url: host.url });
            await wait_for_transcript(page, parts[0]);
            const text = await page.evaluate(() => document.body.innerText);
            assert.ok(!text.includes(incomplete), `the page runs and says: ${text}`);
        } finally {
            await host.close();
        }
    });
}

// A phone's page zoomed in (a pinch) shows only part of the window: the
// visual viewport, which the window's own height does not give.
// What of the field, with room for its focus ring, and of the two buttons
// lies above or below the visible viewport, one string each: zoomed in,
// the field is wider than what is visible, and the page scrolls only
// up and down.
async function outside_view_height(page) {
    await page.evaluate(() => new Promise(resolve => requestAnimationFrame(() => setTimeout(resolve, 0))));
    return page.evaluate(() => {
        const visible = window.visualViewport;
        const view = { top: visible.offsetTop, bottom: visible.offsetTop + visible.height };
        return [['answer', 3], ['end-input', 0], ['stop', 0]].flatMap(([id, ring]) => {
            const box = document.getElementById(id).getBoundingClientRect();
            const inside = box.top - ring >= view.top && box.bottom + ring <= view.bottom;
            return inside ? [] : [`${id} from ${box.top} to ${box.bottom}, the view from ${view.top} to ${view.bottom}`];
        });
    });
}

test('zoomed in to 200 % on a phone, after every answer the field and both buttons are in view', needing(engine, 'pinch_zoom'), async t => {
    const { parts } = readme_session();
    const page = await open_page({ t, window: windows[1] });
    await wait_for_transcript(page, parts[0]);
    await pinch_zoom(page, 2);
    assert.equal(await page.evaluate(() => window.visualViewport.scale), 2, 'the page was not zoomed in');
    for (const round of [1, 2, 3]) {
        for (const answer of ['a', '98.6', 'y']) {
            const before = (await transcript(page)).length + answer.length + 1;
            await page.keyboard.type(`${answer}\n`);
            await page.waitForFunction(length => document.getElementById('transcript').textContent.length > length,
                { timeout: patience_ms, polling: 20 }, before);
            assert.deepEqual(await outside_view_height(page), [], `after answer ${answer} of round ${round}`);
        }
    }
});
