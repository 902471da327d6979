// SPDX-License-Identifier: MIT
// The page in headless Chromium, opened from file:// as a person opens it:
// the README's session typed key by key, typing corrected with Backspace, a
// pasted batch, Ctrl-D and Ctrl-C and starting again, and every transcript
// case fed to the program past the terminal, byte for byte.
// Usage: node browser_test.js PAGE_FOLDER CASES_FOLDER README ARTEFACTS_FOLDER
// ARTEFACTS_FOLDER receives the finished sample session's screenshots, at
// 1000 and 320 pixels wide, and its text as the terminal shows it.
// DEGREESWAPPER_CHROMIUM names the browser (default /usr/bin/chromium).
'use strict';

const { test, before, after, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { chromium } = require('playwright-core');

const [page_folder, cases_folder, readme, artefacts] = process.argv.slice(2);
const page_url = pathToFileURL(path.join(page_folder, 'index.html')).href;
// Long enough for a loaded machine; a page that works answers in milliseconds.
const patience_ms = 15000;

/* ===== Expected screens ===== */

// What a terminal shows for TEXT written from the first column: each tab
// taken to the next multiple of 8 columns.
function shown(text) {
    return text.split('\n').map(line => {
        let row = '';
        for (const character of line)
            row += character === '\t' ? ' '.repeat(8 - row.length % 8) : character;
        return row;
    }).join('\n');
}

// The README's sample session, the program's part: everything between the
// command line and the shell's prompt after the last byte, cut before each
// typed answer. The answers are the lines holding only `a`, `98.6`, `n`.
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
    return { answers, parts };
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

/* ===== The page ===== */

// The terminal's text as a person reads it, up to the cursor's row: rows
// joined where a long line wrapped, a cell never written (as one a tab
// passed over) read as a blank, and nothing after a row's last written
// cell, so that a blank the program wrote at a line's end is kept.
function read_screen() {
    const buffer = globalThis.degreeswapper_page.terminal.buffer.active;
    const last_row = buffer.baseY + buffer.cursorY;
    let text = '';
    for (let y = 0; y <= last_row; y++) {
        const line = buffer.getLine(y);
        if (y > 0 && !line.isWrapped)
            text += '\n';
        let row = '';
        let written = '';
        for (let x = 0; x < line.length; x++) {
            const characters = line.getCell(x).getChars();
            row += characters === '' ? ' ' : characters;
            if (characters !== '')
                written = row;
        }
        text += written;
    }
    return { text, cursor_column: buffer.cursorX };
}

let browser_context;
let page;
// Any error the page's scripts throw fails the test that was running.
const page_errors = [];
afterEach(() => {
    assert.deepEqual(page_errors.splice(0), []);
});
const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-chromium-'));

before(async () => {
    // The network flags keep Chromium from reaching for services that a
    // closed network refuses, one connection after another.
    browser_context = await chromium.launchPersistentContext(profile, {
        executablePath: process.env.DEGREESWAPPER_CHROMIUM || '/usr/bin/chromium',
        headless: true,
        viewport: { width: 1000, height: 960 },
        args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
    });
    page = browser_context.pages()[0] || await browser_context.newPage();
    page.on('pageerror', error => page_errors.push(error.message));
});

after(async () => {
    await browser_context?.close();
    fs.rmSync(profile, { recursive: true, force: true });
});

async function open_page() {
    await page.setViewportSize({ width: 1000, height: 960 });
    await page.goto(page_url);
}

// Waits until the terminal shows EXPECTED (up to the cursor), and fails
// with what it shows instead after patience_ms.
async function wait_for_screen(expected) {
    const deadline = Date.now() + patience_ms;
    let screen;
    while (true) {
        screen = await page.evaluate(read_screen);
        if (screen.text === expected || Date.now() > deadline)
            break;
        await new Promise(resolve => setTimeout(resolve, 20));
    }
    assert.equal(screen.text, expected);
    return screen;
}

async function wait_for_status(expected) {
    await page.waitForFunction(text => document.getElementById('status').textContent.startsWith(text),
        expected, { timeout: patience_ms }).catch(() => {});
    assert.equal((await page.textContent('#status')).slice(0, expected.length), expected);
}

async function run_output() {
    return Buffer.from(await page.evaluate(() => Array.from(globalThis.degreeswapper_page.run_output())));
}

// Types KEYS one by one: text, or Playwright's key names in braces.
async function type_keys(keys) {
    for (const part of keys.split(/(\{[^}]+\})/)) {
        if (part.startsWith('{'))
            await page.keyboard.press(part.slice(1, -1));
        else if (part !== '')
            await page.keyboard.type(part, { delay: 5 });
    }
}

/* ===== Tests ===== */

test('the page opens with the keyboard in its terminal, read by screen readers', async () => {
    await open_page();
    await wait_for_screen(shown(readme_session().parts[0]));
    assert.ok(await page.evaluate(() => document.activeElement.classList.contains('xterm-helper-textarea')));
    assert.ok(await page.evaluate(() => globalThis.degreeswapper_page.terminal.options.screenReaderMode));
    assert.equal(await page.locator('.xterm-accessibility').count(), 1);
});

// Each answer is typed once the text that asks for it is on the screen, so
// a prompt not shown before the program waits stalls the session.
const typed_sessions = [
    { name: 'typed as in the README', answers: ['a{Enter}', '98.6{Enter}', 'n{Enter}'], screenshot: true },
    { name: 'corrected with Backspace', answers: ['{Backspace}b{Backspace}a{Enter}', '99{Backspace}8.6{Enter}', 'nn{Backspace}{Enter}'] },
    { name: 'corrected over tabs and with Ctrl-U', answers: ['{Tab}x{Control+U}a{Enter}', '98.6{Tab}{Backspace}{Enter}', 'n{Tab}{Tab}{Backspace}{Backspace}{Enter}'] },
];
for (const session of typed_sessions) {
    test(`the README's session ${session.name}`, async () => {
        const { answers, parts } = readme_session();
        await open_page();
        let expected = '';
        for (const [index, keys] of session.answers.entries()) {
            expected += parts[index];
            await wait_for_screen(shown(expected));
            await type_keys(keys);
            expected += `${answers[index]}\n`;
        }
        expected += parts[answers.length];
        const screen = await wait_for_screen(shown(expected));
        assert.equal(screen.cursor_column, shown(expected).split('\n').pop().length);
        await wait_for_status('Degreeswapper ended with status 0.');
        assert.equal((await run_output()).toString('utf8'), parts.join(''));
        if (!session.screenshot)
            return;
        fs.mkdirSync(artefacts, { recursive: true });
        fs.writeFileSync(path.join(artefacts, 'browser_session.txt'), screen.text);
        await page.screenshot({ path: path.join(artefacts, 'browser_session.png') });
        // At 320 pixels the terminal scrolls sideways; the page does not.
        await page.setViewportSize({ width: 320, height: 640 });
        await page.evaluate(() => new Promise(requestAnimationFrame));
        const widths = await page.evaluate(() => {
            const box = document.getElementById('terminal-box');
            return { page: document.documentElement.scrollWidth, box: box.clientWidth, terminal: box.scrollWidth };
        });
        assert.ok(widths.page <= 320, `the page is ${widths.page} pixels wide`);
        assert.ok(widths.terminal > widths.box, 'the terminal does not scroll sideways');
        await page.screenshot({ path: path.join(artefacts, 'browser_session_320.png') });
    });
}

test('a pasted batch works like typing it', async () => {
    const batch = read_case('batch_of_300_conversions');
    const { parts } = readme_session();
    await open_page();
    await wait_for_screen(shown(parts[0]));
    // As a browser pastes: xterm makes each line end a carriage return.
    await page.evaluate(text => {
        const clipboard = new DataTransfer();
        clipboard.setData('text/plain', text);
        document.activeElement.dispatchEvent(new ClipboardEvent('paste', { clipboardData: clipboard, bubbles: true, cancelable: true }));
    }, batch.input.toString('utf8'));
    await wait_for_status(`Degreeswapper ended with status ${batch.status}.`);
    const output = await run_output();
    assert.ok(output.equals(batch.output), 'the output differs from batch_of_300_conversions.out');
    // Every pasted line is echoed at once, before the program reads it.
    const output_text = output.toString('utf8');
    await wait_for_screen(shown(parts[0] + batch.input.toString('utf8') + output_text.slice(parts[0].length)));
});

// Keys typed at the menu, the status they end the run with, and the case
// whose output the run writes.
const endings = [
    { name: 'Ctrl-D at the start of a line', keys: '{Control+D}', status: 'Degreeswapper ended with status 1.', output_case: 'end_of_input_at_menu', restart: '{Enter}' },
    { name: 'Ctrl-D after a temperature, and again', keys: 'a{Enter}98.6{Control+D}{Control+D}', status: 'Degreeswapper ended with status 1.', output_case: 'end_of_input_at_repeat_question', restart: 'button' },
    { name: 'Ctrl-C at a temperature', keys: 'a{Enter}98{Control+C}', status: 'Degreeswapper was stopped by Ctrl-C (status 130', output_case: 'end_of_input_at_temperature', echo_end: '98^C', restart: '{Enter}' },
];
for (const ending of endings) {
    test(`${ending.name} ends the run, which starts again`, async () => {
        const expected = read_case(ending.output_case);
        const { parts } = readme_session();
        await open_page();
        await wait_for_screen(shown(parts[0]));
        await type_keys(ending.keys);
        await wait_for_status(ending.status);
        assert.ok((await run_output()).equals(expected.output), `the output differs from ${ending.output_case}.out`);
        if (ending.echo_end)
            assert.ok((await page.evaluate(read_screen)).text.endsWith(ending.echo_end));
        if (ending.restart === 'button')
            await page.click('#start-again');
        else
            await type_keys(ending.restart);
        await wait_for_screen(shown(parts[0]));
        assert.equal(await page.textContent('#status'), '');
        assert.ok(await page.isHidden('#start-again'));
        // The new run takes answers as the first did.
        await type_keys('a{Enter}');
        await wait_for_screen(shown(`${parts[0]}a\n${parts[1]}`));
    });
}

test('every transcript case, fed past the terminal, writes its output byte for byte', async t => {
    await open_page();
    const names = fs.readdirSync(cases_folder).filter(file => file.endsWith('.in')).map(file => file.slice(0, -3)).sort();
    assert.ok(names.length > 0, 'no transcript case');
    for (const name of names) {
        await t.test(name, async () => {
            const expected = read_case(name);
            const result = await page.evaluate(async input => {
                const { output, status } = await globalThis.degreeswapper_page.run_on_bytes(Uint8Array.from(input));
                return { output: Array.from(output), status };
            }, Array.from(expected.input));
            assert.ok(Buffer.from(result.output).equals(expected.output), `the output differs from ${name}.out`);
            assert.equal(result.status, expected.status, 'exit status');
        });
    }
});
