// SPDX-License-Identifier: MIT
// WebKit for the browser tests: WebKitGTK's MiniBrowser driven by
// WebKitWebDriver (Debian's webkit2gtk-driver) through selenium-webdriver,
// the W3C WebDriver's classic protocol, which is all WebKitWebDriver speaks.
// Its pages answer the part of puppeteer's Page that the tests' rows use,
// so that a row is written once for every engine. The browser gets an X
// display of its own, an Xvfb (Debian's xvfb) started here.
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const net = require('node:net');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { Builder, By, Key } = require('selenium-webdriver');

// WebKitWebDriver starts the browser itself and would never reach for
// another; this keeps selenium-webdriver's own driver finder offline too.
process.env.SE_OFFLINE = 'true';

const minibrowser = () => process.env.DEGREESWAPPER_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const webdriver = () => process.env.DEGREESWAPPER_WEBKITWEBDRIVER || '/usr/bin/WebKitWebDriver';
const xvfb = () => process.env.DEGREESWAPPER_XVFB || '/usr/bin/Xvfb';
// Long enough for a loaded machine to start a browser.
const start_patience_ms = 30000;
// How long a page may take to load, and a script to run, before the
// driver gives up on it; as in tests/browsers.js.
const load_bound_ms = 15000;
const script_bound_ms = 30000;
// How long a window may take to settle at a size asked for.
const resize_patience_ms = 5000;

function sleep(ms) {
    return new Promise(done => setTimeout(done, ms));
}

// A failure named as puppeteer names a wait that ran out.
function timeout_error(message) {
    const error = new Error(message);
    error.name = 'TimeoutError';
    return error;
}

/* ===== Keys ===== */

const special_keys = {
    Enter: Key.ENTER, '\n': Key.ENTER, '\r': Key.ENTER, Tab: Key.TAB, Backspace: Key.BACK_SPACE,
    Escape: Key.ESCAPE, Delete: Key.DELETE, Home: Key.HOME, End: Key.END,
    ArrowUp: Key.ARROW_UP, ArrowDown: Key.ARROW_DOWN, ArrowLeft: Key.ARROW_LEFT, ArrowRight: Key.ARROW_RIGHT,
    Control: Key.CONTROL, Shift: Key.SHIFT, Alt: Key.ALT, Meta: Key.META,
};

// The WebDriver key for a puppeteer key name ('Enter', 'KeyC', 'a').
function webdriver_key(key) {
    if (special_keys[key] !== undefined)
        return special_keys[key];
    const place = /^(?:Key([A-Z])|Digit([0-9]))$/.exec(key);
    if (place)
        return (place[1] ?? place[2]).toLowerCase();
    if ([...key].length === 1)
        return key;
    throw new Error(`no WebDriver key for ${key}`);
}

/* ===== Driver ===== */

// The programs started here and still running, ended with the test's
// process: at its exit, and on a signal that would end it with no exit.
const owned = new Set();
let ending_owned = false;
function end_owned_with_process() {
    if (ending_owned)
        return;
    ending_owned = true;
    process.once('exit', () => owned.forEach(child => child.kill()));
    for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP'])
        process.once(signal, () => process.exit(128 + os.constants.signals[signal]));
}

// Starts PROGRAM with ARGS and OPTIONS, to be ended with the test's
// process however that ends.
function spawn_owned(program, args, options) {
    end_owned_with_process();
    const child = spawn(program, args, options);
    owned.add(child);
    child.once('exit', () => owned.delete(child));
    return child;
}

// PROMISE, or a failure naming WHAT once MS have passed without it.
function bounded(promise, ms, what) {
    let timer;
    const late = new Promise((_, reject) => {
        timer = setTimeout(() => reject(timeout_error(`${what}: ${ms} ms exceeded`)), ms);
    });
    return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

function free_port() {
    return new Promise((resolve, reject) => {
        const server = net.createServer();
        server.once('error', reject);
        server.listen(0, '127.0.0.1', () => {
            const { port } = server.address();
            server.close(() => resolve(port));
        });
    });
}

// Starts an X server of its own, wide enough for a 1280-pixel page, and
// resolves to its display. Xvfb picks a free display itself and names it
// on a pipe, so that tests started side by side never take the same one.
// An X server that names none in time is ended, and the start fails.
function start_display() {
    return new Promise((resolve, reject) => {
        const child = spawn_owned(xvfb(), ['-displayfd', '3', '-screen', '0', '1600x1200x24', '-nolisten', 'tcp'],
            { stdio: ['ignore', 'ignore', 'inherit', 'pipe'] });
        const stop = () => child.kill();
        const fail = error => {
            clearTimeout(timer);
            stop();
            reject(error);
        };
        const timer = setTimeout(() => fail(new Error(`Xvfb named no display in ${start_patience_ms} ms`)), start_patience_ms);
        let named = '';
        child.once('error', fail);
        child.once('exit', status => fail(new Error(`Xvfb ended with status ${status}`)));
        child.stdio[3].on('data', data => {
            named += data;
            if (named.endsWith('\n')) {
                clearTimeout(timer);
                resolve({ display: `:${named.trim()}`, stop });
            }
        });
    });
}

// Starts WebKitWebDriver on a free loopback port with its browsers on
// DISPLAY; resolves once it answers.
async function start_driver(display) {
    const port = await free_port();
    const child = spawn_owned(webdriver(), [`--port=${port}`, '--host=local'],
        { stdio: ['ignore', 'ignore', 'inherit'], env: { ...process.env, DISPLAY: display, WAYLAND_DISPLAY: '' } });
    const url = `http://127.0.0.1:${port}`;
    const deadline = Date.now() + start_patience_ms;
    for (;;) {
        try {
            if ((await fetch(`${url}/status`, { signal: AbortSignal.timeout(1000) })).ok)
                break;
        } catch {
            // Not listening yet, or not answering yet.
        }
        if (Date.now() > deadline || child.exitCode !== null) {
            child.kill();
            throw new Error(`WebKitWebDriver did not start on port ${port}`);
        }
        await new Promise(done => setTimeout(done, 100));
    }
    return { url, stop: () => child.kill() };
}

/* ===== Pages ===== */

// The elements that have a role without saying it, for the roles looked for.
const native_roles = { textbox: 'input:not([type]), input[type="text"], textarea', button: 'button', log: '[role="log"]' };

// Runs FUNCTION in the page with ARGS; a promise it returns is awaited.
function script_of(fn) {
    return `return (${fn}).apply(null, arguments);`;
}

// Input that the tests give one key or move at a time, and WebDriver takes
// as one sequence: held keys and a pressed button are sent together once
// nothing is held any more.
class InputQueue {
    constructor(driver) {
        this.driver = driver;
        this.steps = [];
        this.held = new Set();
    }

    add(step, { hold = null, release = null } = {}) {
        this.steps.push(step);
        if (hold !== null)
            this.held.add(hold);
        if (release !== null)
            this.held.delete(release);
        return this.held.size === 0 ? this.flush() : Promise.resolve();
    }

    async flush() {
        const steps = this.steps.splice(0);
        if (steps.length === 0)
            return;
        const actions = this.driver.actions({ async: true });
        for (const step of steps)
            step(actions);
        await actions.perform();
    }
}

// A WebKit page with the part of puppeteer's Page that the rows use.
class WebKitPage {
    constructor(driver, scratch) {
        this.driver = driver;
        this.scratch = scratch;
        this.handlers = { pageerror: [], console: [] };
        this.viewport = null;
        this.framed = false;
        this.input = new InputQueue(driver);
        const page = this;
        this.keyboard = {
            down: key => page.input.add(actions => actions.keyDown(webdriver_key(key)), { hold: `key ${key}` }),
            up: key => page.input.add(actions => actions.keyUp(webdriver_key(key)), { release: `key ${key}` }),
            press: key => page.input.add(actions => actions.keyDown(webdriver_key(key)).keyUp(webdriver_key(key))),
            type: (text, { delay = 0 } = {}) => page.input.add(actions => {
                for (const character of text) {
                    actions.keyDown(webdriver_key(character)).keyUp(webdriver_key(character));
                    if (delay > 0)
                        actions.pause(delay);
                }
            }),
        };
        let at = { x: 0, y: 0 };
        this.mouse = {
            move: (x, y, { steps = 1 } = {}) => {
                const from = at;
                at = { x, y };
                return page.input.add(actions => {
                    for (let step = 1; step <= steps; step++) {
                        actions.move({ x: Math.round(from.x + (x - from.x) * step / steps),
                            y: Math.round(from.y + (y - from.y) * step / steps), origin: 'viewport' });
                    }
                });
            },
            down: () => page.input.add(actions => actions.press(), { hold: 'mouse' }),
            up: () => page.input.add(actions => actions.release(), { release: 'mouse' }),
        };
    }

    on(event, handler) {
        this.handlers[event]?.push(handler);
    }

    // Passes what the page's error catcher caught on to the 'pageerror'
    // handlers: before the page goes, since its catcher goes with it.
    async collect_errors() {
        let caught = [];
        try {
            caught = await this.driver.executeScript('return globalThis.degreeswapper_caught_errors?.splice(0) ?? [];');
        } catch {
            // The page is gone or cannot run scripts.
        }
        for (const message of caught)
            for (const handler of this.handlers.pageerror)
                handler(new Error(message));
    }

    // Sets the window to WIDTH by HEIGHT of page. MiniBrowser's window is
    // never narrower than its toolbar: a page the window cannot hold at
    // that size, once the window has settled, is a frame of that size at
    // the window's top left, which the test then works inside.
    async setViewport({ width, height }) {
        this.viewport = { width, height };
        // The window's own page is measured, not the frame's.
        if (this.framed)
            await this.driver.switchTo().defaultContent();
        const window = this.driver.manage().window();
        const inner = () => this.driver.executeScript('return [innerWidth, innerHeight];');
        const fits = size => size[0] === width && size[1] === height;
        // The window's frame and toolbar are measured, then added; tried
        // again while a try brings the page's size any nearer.
        let size = await inner();
        for (let attempt = 0; attempt < 4 && !fits(size); attempt++) {
            const rect = await window.getRect();
            await window.setRect({ width: rect.width + width - size[0], height: rect.height + height - size[1] });
            const before = size;
            size = await this.settled(inner, fits);
            if (size[0] === before[0] && size[1] === before[1])
                break;
        }
        const framed = this.framed || !fits(size);
        // A page already in its frame gets the frame resized, as a window's
        // page gets the window.
        if (this.framed) {
            await this.driver.executeScript('const frame = document.querySelector("iframe");' +
                'frame.style.width = arguments[0] + "px"; frame.style.height = arguments[1] + "px";', width, height);
            await this.driver.switchTo().frame(0);
        }
        this.framed = framed;
    }

    // The page's size once the window has taken the one asked for (FITS),
    // or has kept one size for half a second, at most resize_patience_ms.
    async settled(inner, fits) {
        const deadline = Date.now() + resize_patience_ms;
        let size = await inner();
        let same = 0;
        while (!fits(size) && same < 5 && Date.now() < deadline) {
            await sleep(100);
            const now = await inner();
            same = now[0] === size[0] && now[1] === size[1] ? same + 1 : 0;
            size = now;
        }
        return size;
    }

    // Loads URL, giving up after TIMEOUT ms, as puppeteer's goto does.
    async goto(url, { timeout = load_bound_ms } = {}) {
        await this.collect_errors();
        await this.driver.switchTo().defaultContent();
        if (!this.framed) {
            await this.set_load_bound(timeout);
            await this.driver.get(url);
            return;
        }
        const frame_page = path.join(this.scratch, `frame-${this.viewport.width}.html`);
        fs.writeFileSync(frame_page, '<!DOCTYPE html><html><body style="margin: 0">' +
            `<iframe style="border: 0; display: block; width: ${this.viewport.width}px; height: ${this.viewport.height}px"></iframe></body></html>`);
        await this.driver.get(pathToFileURL(frame_page).href);
        // WebKit lets a frame's page take the keyboard only in a focused frame.
        await this.driver.executeScript('const frame = document.querySelector("iframe"); frame.focus(); frame.src = arguments[0];', url);
        await this.driver.switchTo().frame(0);
        const deadline = Date.now() + timeout;
        while (await this.driver.executeScript('return document.readyState;') !== 'complete' ||
               await this.driver.executeScript('return location.href;') === 'about:blank') {
            if (Date.now() > deadline)
                throw timeout_error(`${url} did not load in the frame: ${timeout} ms exceeded`);
            await sleep(50);
        }
        await this.driver.executeScript('window.focus();');
    }

    async reload({ timeout = load_bound_ms } = {}) {
        await this.goto(await this.driver.executeScript('return location.href;'), { timeout });
    }

    // The driver's bound on a page load, set to TIMEOUT ms.
    async set_load_bound(timeout) {
        if (this.load_bound === timeout)
            return;
        await this.driver.manage().setTimeouts({ pageLoad: timeout, script: script_bound_ms });
        this.load_bound = timeout;
    }

    url() {
        return this.driver.executeScript('return location.href;');
    }

    async evaluate(fn, ...args) {
        await this.input.flush();
        return this.driver.executeScript(script_of(fn), ...args);
    }

    // Resolves, as puppeteer's does, to a handle on what FN returned.
    async waitForFunction(fn, { timeout = 30000, polling = 20 } = {}, ...args) {
        const deadline = Date.now() + timeout;
        for (;;) {
            const result = await this.evaluate(fn, ...args);
            if (result)
                return { jsonValue: async () => result };
            if (Date.now() > deadline)
                throw timeout_error(`waiting failed: ${timeout} ms exceeded`);
            await sleep(typeof polling === 'number' ? polling : 20);
        }
    }

    $eval(selector, fn, ...args) {
        return this.evaluate(`function (selector, ...rest) {
            const element = document.querySelector(selector);
            if (element === null)
                throw new Error('no element ' + selector);
            return (${fn})(element, ...rest);
        }`, selector, ...args);
    }

    $$eval(selector, fn, ...args) {
        return this.evaluate(`function (selector, ...rest) {
            return (${fn})(Array.from(document.querySelectorAll(selector)), ...rest);
        }`, selector, ...args);
    }

    // CSS selectors, and puppeteer's 'aria/NAME[role="ROLE"]', answered
    // by the browser's own accessible names and roles.
    async $$(selector) {
        const page = this;
        const handle = element => ({
            isHidden: async () => !(await page.evaluate(found => found.checkVisibility(), element)),
        });
        const aria = /^aria\/(.*)\[role="([^"]+)"\]$/s.exec(selector);
        if (!aria)
            return (await this.driver.findElements(By.css(selector))).map(handle);
        const found = [];
        for (const element of await this.driver.findElements(By.css(`[role="${aria[2]}"], ${native_roles[aria[2]] ?? '[role]'}`))) {
            if (await element.getAriaRole() === aria[2] && await element.getAccessibleName() === aria[1])
                found.push(handle(element));
        }
        return found;
    }

    async $(selector) {
        return (await this.$$(selector))[0] ?? null;
    }

    locator(selector) {
        return {
            fill: text => this.$eval(selector, (field, value) => {
                field.focus();
                field.value = value;
                field.dispatchEvent(new Event('input', { bubbles: true }));
            }, text),
        };
    }

    async click(selector) {
        await this.input.flush();
        await (await this.driver.findElement(By.css(selector))).click();
    }

    tap(selector) {
        return this.click(selector);
    }

    async addScriptTag({ path: file }) {
        await this.evaluate(text => {
            const script = document.createElement('script');
            script.textContent = text;
            document.head.append(script);
        }, fs.readFileSync(file, 'utf8'));
    }

    // The window's page, or with FULLPAGE the whole document, as a PNG.
    async screenshot({ path: file, fullPage = false } = {}) {
        await this.input.flush();
        let image;
        if (this.framed) {
            await this.driver.switchTo().defaultContent();
            image = await (await this.driver.findElement(By.css('iframe'))).takeScreenshot();
            await this.driver.switchTo().frame(0);
        } else {
            image = fullPage ? await (await this.driver.findElement(By.css('html'))).takeScreenshot()
                : await this.driver.takeScreenshot();
        }
        const bytes = Buffer.from(image, 'base64');
        if (file !== undefined)
            fs.writeFileSync(file, bytes);
        return bytes;
    }

    async close() {
        await this.collect_errors();
        await bounded(this.driver.quit(), start_patience_ms, 'the WebDriver session did not end');
    }
}

/* ===== Browser ===== */

// A WebKit "browser": each context is a WebDriver session of its own, a
// MiniBrowser with its own website data, as a new incognito context is.
// COLOR_SCHEME 'dark' starts each in MiniBrowser's dark mode.
async function launch_webkit({ color_scheme = 'light' } = {}) {
    const screen = await start_display();
    let driver_service;
    try {
        driver_service = await start_driver(screen.display);
    } catch (error) {
        screen.stop();
        throw error;
    }
    const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-webkit-'));
    const sessions = new Set();
    const new_session = async () => {
        const args = ['--automation'];
        if (color_scheme === 'dark')
            args.push('--dark-mode');
        const driver = await bounded(new Builder().usingServer(driver_service.url).withCapabilities({
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': { binary: minibrowser(), args },
        }).build(), start_patience_ms, 'MiniBrowser did not start');
        const page = new WebKitPage(driver, scratch);
        sessions.add(page);
        await page.set_load_bound(load_bound_ms);
        return page;
    };
    const close_session = async page => {
        if (sessions.delete(page))
            await page.close();
    };
    return {
        version: async () => {
            const page = await new_session();
            const capabilities = await page.driver.getCapabilities();
            await close_session(page);
            return `WebKitGTK/${capabilities.get('browserVersion')}`;
        },
        createBrowserContext: async () => {
            let page = null;
            return {
                newPage: async () => (page = await new_session()),
                close: async () => page !== null && close_session(page),
            };
        },
        newPage: new_session,
        // The driver and the display end whatever a session's end does.
        close: async () => {
            try {
                for (const page of [...sessions])
                    await close_session(page).catch(error => console.log(`# webkit: a session did not close: ${error.message}`));
            } finally {
                driver_service.stop();
                screen.stop();
                fs.rmSync(scratch, { recursive: true, force: true });
            }
        },
    };
}

/* ===== Error catcher ===== */

// The script that catches, from the page's first script on, what WebKit's
// driver cannot report: uncaught errors and rejections and console errors
// (tests/browsers.js puts it into the page's copy).
const error_catcher_name = 'test_error_catcher.js';
const error_catcher = `'use strict';
globalThis.degreeswapper_caught_errors = [];
addEventListener('error', event => globalThis.degreeswapper_caught_errors.push(String(event.message)));
addEventListener('unhandledrejection', event => globalThis.degreeswapper_caught_errors.push(String(event.reason)));
{
    const log_error = console.error.bind(console);
    console.error = (...parts) => {
        globalThis.degreeswapper_caught_errors.push(parts.map(String).join(' '));
        log_error(...parts);
    };
}
`;

module.exports = { launch_webkit, error_catcher, error_catcher_name };
