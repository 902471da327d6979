// SPDX-License-Identifier: MIT
// The browser engines the page is tested in, started the same way for
// every browser test: Debian's Chromium and Firefox ESR, both driven by
// puppeteer-core (Chromium through the DevTools protocol, Firefox through
// WebDriver BiDi), and WebKitGTK, driven through WebKitWebDriver's classic
// WebDriver (tests/webkit.js, whose pages answer as puppeteer's do). A
// test's rows get a puppeteer page and use only what every engine can do,
// and the helpers below for the rest: where an engine cannot do a thing
// under automation, its `lacks` entry says why, and the helper prints that
// under the running row and does its equivalent instead. No row asks which
// engine it runs in.
// DEGREESWAPPER_CHROMIUM, DEGREESWAPPER_FIREFOX, DEGREESWAPPER_MINIBROWSER,
// DEGREESWAPPER_WEBKITWEBDRIVER and DEGREESWAPPER_XVFB name other programs.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { launch_webkit, error_catcher, error_catcher_name } = require('./webkit.js');

// How long one call to the browser may take: longer than any wait a row
// asks for (15 s), short enough that a tab that never answers costs
// seconds, not puppeteer's three minutes.
const protocol_timeout_ms = 30000;
// How long a load may take on a loaded machine; a page that works loads
// in well under a second.
const load_bound_ms = 15000;

/* ===== Engines ===== */

// What each engine cannot do under automation, by the name of the thing:
// the reason, printed by a row that leaves the thing out (note_lack).
const engines = {
    chromium: {
        title: 'Chromium',
        product: 'chrome',
        executable: () => process.env.DEGREESWAPPER_CHROMIUM || '/usr/bin/chromium',
        // The network flags keep Chromium from reaching for services that
        // a closed network refuses, one connection after another.
        args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync'],
        lacks: {},
    },
    firefox: {
        title: 'Firefox',
        product: 'firefox',
        executable: () => process.env.DEGREESWAPPER_FIREFOX || '/usr/bin/firefox-esr',
        args: [],
        lacks: {
            devtools: 'Firefox speaks WebDriver BiDi, not the DevTools protocol',
            font_size: 'WebDriver BiDi sets no default text size',
            long_tasks: 'Firefox reports no long tasks',
            input_method: 'WebDriver BiDi has no input method',
            layout_keys: 'WebDriver BiDi types with the US layout only',
            clipboard_permission: 'Firefox has no clipboard-read permission to grant',
            touch: 'Firefox emulates no touch screen',
            color_scheme: 'Firefox switches no single page to another colour scheme',
            installability: 'desktop Firefox installs no web app and has no installability check',
            manifest_parser: 'Firefox does not tell how it parsed the manifest',
            pinch_zoom: 'WebDriver BiDi zooms no page in',
        },
    },
    webkit: {
        title: 'WebKitGTK',
        lacks: {
            devtools: 'WebKitWebDriver speaks classic WebDriver alone',
            font_size: 'WebDriver sets no default text size',
            long_tasks: 'WebKit reports no long tasks',
            tabs: 'each WebKit browser here is one WebDriver session with one page',
            console: 'WebKitWebDriver reports nothing of the console',
            input_method: 'WebDriver has no input method',
            insert_text: 'WebDriver inserts no text without keys',
            layout_keys: 'WebDriver types with the US layout only',
            clipboard_permission: 'WebDriver grants no clipboard permission',
            touch: 'MiniBrowser emulates no touch screen',
            narrow_window: 'MiniBrowser\'s window is never narrower than its toolbar',
            frame_focus: 'WebKit gives the framed page no keyboard before a click',
            color_scheme: 'WebDriver switches no single page to another colour scheme',
            installability: 'WebKitGTK installs no web app and has no installability check',
            manifest_parser: 'WebKitGTK does not tell how it parsed the manifest',
            offline_mode: 'WebDriver cannot take the browser offline',
            init_script: 'WebDriver runs no script before the page\'s own',
            pinch_zoom: 'WebDriver zooms no page in',
        },
    },
};

const engine_names = Object.keys(engines);

// The engine called NAME, or a failure naming the known ones.
function engine_named(name) {
    const engine = engines[name];
    if (engine === undefined)
        throw new Error(`no browser engine ${name}: use one of ${engine_names.join(', ')}`);
    return { name, ...engine };
}

// Starts ENGINE's browser, headless. PROFILE, when given, is a folder kept
// as the browser's profile (a worker and its store outlive a restart
// there; WebKit keeps each page's website data until the page closes);
// COLOR_SCHEME 'dark' starts a browser in the dark scheme, for an engine
// that cannot switch a page to it.
async function launch_browser(engine, { profile = undefined, color_scheme = 'light' } = {}) {
    if (engine.name === 'webkit')
        return launch_webkit({ color_scheme });
    const browser = await puppeteer.launch({
        browser: engine.product,
        executablePath: engine.executable(),
        headless: true,
        userDataDir: profile,
        args: engine.args,
        protocolTimeout: protocol_timeout_ms,
        // 0 is dark, 1 light.
        extraPrefsFirefox: { 'layout.css.prefers-color-scheme.content-override': color_scheme === 'dark' ? 0 : 1 },
    });
    return browser;
}

// The engine's browser and its version, as 'Chromium 156.0.8078.149'.
async function browser_version(engine, browser) {
    return `${engine.title} ${(await browser.version()).split('/').pop()}`;
}

/* ===== Browsers and pages ===== */

// The engine's browsers for a test's pages, each in an incognito context
// of its own: one started now, and one started dark by the first page
// that asks for the dark scheme where the engine cannot switch a page to
// it. close() ends both, whatever either's end does.
async function start_browsers(engine) {
    const browser = await launch_browser(engine);
    let dark = null;
    return {
        browser,
        // A new context whose pages are in COLOR_SCHEME; T, the running
        // test, is told of a browser started for it.
        async new_context(t, color_scheme) {
            if (color_scheme !== 'dark' || engine.lacks.color_scheme === undefined)
                return browser.createBrowserContext();
            note_lack(t, engine, 'color_scheme', 'the page opens in a browser started in the dark scheme');
            dark ??= await launch_browser(engine, { color_scheme });
            return dark.createBrowserContext();
        },
        async close() {
            try {
                await browser.close();
            } finally {
                await dark?.close();
            }
        },
    };
}

// Opens a new page in CONTEXT (a browser or one of its contexts) with the
// window WINDOW ({ width, height, mobile }) in COLOR_SCHEME, where the
// engine can switch a page to it. Every error the page's scripts throw or
// print on the console goes to the page's `errors`, but those matching
// EXPECTED_ERROR, the browser's own report of what the test provokes.
// T, the running test, is told what of the window the engine cannot give.
async function new_page(engine, context, { t = undefined, window, color_scheme = null, expected_error = null } = {}) {
    const page = await context.newPage();
    const errors = [];
    // Firefox reports a refusal by the security policy as a script error.
    page.on('pageerror', error => {
        if (!(expected_error && expected_error.test(error.message)))
            errors.push(error.message);
    });
    page.on('console', message => {
        if (message.type() === 'error' && !(expected_error && expected_error.test(message.text())))
            errors.push(`${message.text()} (${message.location()?.url ?? 'no address'})`);
    });
    if (window !== undefined) {
        if (window.mobile === true && engine.lacks.touch !== undefined)
            note_lack(t, engine, 'touch', 'the phone\'s window is a phone\'s size without touch');
        await set_window(engine, page, window);
        if (in_frame(engine, page))
            note_lack(t, engine, 'narrow_window', `the page is a frame ${window.width} pixels wide in it`);
    }
    if (color_scheme !== null && engine.lacks.color_scheme === undefined)
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: color_scheme }]);
    return { page, errors };
}

// Gives PAGE the window WINDOW ({ width, height, mobile }), as a new page
// or as a page whose window changes, as when a keyboard comes on screen.
async function set_window(engine, page, window) {
    const touch = window.mobile === true && engine.lacks.touch === undefined;
    await page.setViewport({
        width: window.width, height: window.height,
        deviceScaleFactor: window.mobile ? 2.625 : 1, isMobile: touch, hasTouch: touch,
    });
}

// Whether PAGE is a frame in a wider window, which is how tests/webkit.js
// gives a window narrower than the engine's own.
function in_frame(engine, page) {
    return engine.lacks.narrow_window !== undefined && page.framed === true;
}

// ERRORS, PAGE's (see new_page), with those the page's copy has caught
// where the engine reports none itself (see page_folder_for).
async function errors_of(engine, page, errors) {
    if (engine.lacks.console !== undefined)
        await page.collect_errors();
    return errors;
}

// Prints, under the running test T, that ENGINE lacks THING and what the
// helper does INSTEAD, so that no part of a row is left out unsaid; once
// per test and thing.
const noted = new WeakMap();
function note_lack(t, engine, thing, instead) {
    if (typeof t?.diagnostic !== 'function')
        throw new Error(`the harness noted that ${engine.name} lacks ${thing} with no test to print it under`);
    const things = noted.get(t) ?? new Set();
    noted.set(t, things);
    if (things.has(thing))
        return;
    things.add(thing);
    t.diagnostic(`${engine.name}: ${engine.lacks[thing]}: ${instead}`);
}

// The options of a test that needs THING of the engine: one the engine
// lacks is skipped, with the reason.
function needing(engine, thing) {
    return engine.lacks[thing] === undefined ? {} : { skip: `${engine.name}: ${engine.lacks[thing]}` };
}

/* ===== The page's folder ===== */

const worker_name = 'service_worker.js';

// Writes the worker of the page in FOLDER, storing VERSION, by the build's
// own script from SOURCE_FOLDER, which writes again every hash that the
// worker and index.html carry. DEGREESWAPPER_CMAKE names cmake.
function write_worker(folder, version, source_folder = path.resolve(__dirname, '..')) {
    const files = fs.readdirSync(folder).filter(name => name !== worker_name);
    execFileSync(process.env.DEGREESWAPPER_CMAKE || 'cmake', [
        `-DFOLDER=${folder}`, `-DFILES=${files.join('|')}`, `-DVERSION=${version}`,
        `-DTEMPLATE=${path.join(source_folder, 'web', `${worker_name}.in`)}`,
        '-P', path.join(source_folder, 'packaging', 'web', 'service_worker.cmake')]);
}

// The version that FOLDER's worker stores.
function stored_version(folder) {
    return fs.readFileSync(path.join(folder, worker_name), 'utf8').match(/^const version = '([^']*)';$/m)[1];
}

// The script a copy of the page runs before its own, where the engine runs
// none there for the test: it counts the page's attempts to register a
// worker (count_registrations), and holds the hand-over back in a tab
// whose session storage asks it to (hold_hand_over).
const early_script_name = 'test_before_page.js';
const hold_key = 'degreeswapper test: hold the hand-over';

// Puts a script named NAME holding TEXT into the page in FOLDER (a copy),
// before its style sheet and every script of its own.
function add_early_script(folder, name, text) {
    fs.writeFileSync(path.join(folder, name), text);
    const index = path.join(folder, 'index.html');
    const html = fs.readFileSync(index, 'utf8');
    const at = html.indexOf('<link rel="stylesheet"');
    if (at < 0)
        throw new Error(`index.html has no style sheet to put ${name} before`);
    fs.writeFileSync(index, `${html.slice(0, at)}<script src="${name}"></script>\n${html.slice(at)}`);
}

// The page's folder for ENGINE's rows: BUILT itself where the engine
// needs nothing of it; else a copy in SCRATCH whose first script catches
// the page's errors where the driver reports none, followed by the early
// script where the engine runs none before the page's own, and written
// again as the build writes it, every hash it carries made again, so that
// its worker installs as the build's does. SOURCE_FOLDER holds the
// worker's template (see write_worker).
function page_folder_for(engine, built, scratch, { source_folder = undefined } = {}) {
    if (engine.lacks.console === undefined && engine.lacks.init_script === undefined)
        return built;
    const folder = path.join(scratch, 'page');
    fs.cpSync(built, folder, { recursive: true });
    if (engine.lacks.console !== undefined) {
        add_early_script(folder, error_catcher_name, error_catcher);
        console.log(`# ${engine.name}: ${engine.lacks.console}: the page's copy catches its errors from its first script on`);
    }
    if (engine.lacks.init_script !== undefined) {
        add_early_script(folder, early_script_name, `'use strict';\n(${count_worker_registrations})();\n` +
            `try {\n    if (sessionStorage.getItem('${hold_key}') === 'yes')\n        (${never_hand_over})();\n` +
            '} catch {\n    // Without session storage no tab asks for the hold.\n}\n');
    }
    write_worker(folder, stored_version(built), source_folder);
    return folder;
}

// The files a copy of the page holds for the test alone (page_folder_for).
const harness_files = [error_catcher_name, early_script_name];

/* ===== Loads ===== */

// Loads URL in PAGE (by reloading the page if RELOAD) and resolves to what
// READY, run in the page once the load has finished, returns once it
// returns anything but null: within BOUND_MS for the load and as much for
// READY. A load that does not finish, or whose READY is never given or is
// not ACCEPTED, is printed under T with what the engine tells of it (the
// requests still pending, each service worker's state), stopped, and made
// once more afresh: an engine under automation now and then loses a load,
// which a fresh load recovers, while a page or a worker that hangs hangs
// the fresh load too. Resolves to { value, tries }; fails if the fresh
// load fails as well, with both diagnostics.
async function load_page(t, engine, page, { url, reload = false, ready, accepted = () => true, bound_ms = load_bound_ms }) {
    const seen = [];
    for (let tries = 1; tries <= 2; tries++) {
        const pending = watch_requests(page);
        let trouble;
        try {
            await (reload && tries === 1 ? page.reload({ waitUntil: 'load', timeout: bound_ms })
                : page.goto(url, { waitUntil: 'load', timeout: bound_ms }));
            const value = await (await page.waitForFunction(ready, { timeout: bound_ms, polling: 50 })).jsonValue();
            if (accepted(value))
                return { value, tries };
            trouble = `it loaded as ${JSON.stringify(value)}`;
        } catch (error) {
            if (!lost_load(error))
                throw error;
            trouble = error.message.split('\n')[0];
        } finally {
            pending.stop();
        }
        const note = `${engine.name}: load ${tries} of ${url}: ${trouble}; requests pending: ${pending.list().join(', ') || 'none'}; ` +
            `workers: ${await worker_states(engine, page)}`;
        seen.push(note);
        t.diagnostic(tries === 1 ? `${note}; stopped and loaded afresh` : note);
        await stop_loading(engine, page);
    }
    throw new Error(`the fresh load failed too: ${seen.join(' | ')}`);
}

// Whether ERROR is how an engine reports a load that did not finish in
// time, was cut off or failed on the network, and not the harness's own.
function lost_load(error) {
    return error?.name === 'TimeoutError' || /timed? ?out|exceeded|net::ERR_|NS_ERROR_|NS_BINDING_ABORTED|[Nn]avigat/.test(String(error?.message));
}

// Follows PAGE's requests: list() names those not yet answered, stop()
// ends the following. An engine that reports no request lists none.
function watch_requests(page) {
    const open = new Map();
    if (typeof page.off !== 'function')
        return { list: () => ['(not reported by this engine)'], stop: () => {} };
    const started = request => open.set(request, Date.now());
    const ended = request => open.delete(request);
    page.on('request', started);
    page.on('requestfinished', ended);
    page.on('requestfailed', ended);
    return {
        list: () => Array.from(open, ([request, since]) => `${request.url().replace(/^[a-z]+:\/\/[^/]*/, '')} (${Date.now() - since} ms)`),
        stop: () => {
            page.off('request', started);
            page.off('requestfinished', ended);
            page.off('requestfailed', ended);
        },
    };
}

// Each service worker's version, status and whether it runs, as the
// engine tells them through the DevTools protocol, within a few seconds;
// else why not.
async function worker_states(engine, page) {
    if (engine.lacks.devtools !== undefined)
        return `not told: ${engine.lacks.devtools}`;
    let protocol = null;
    try {
        protocol = await page.createCDPSession();
        const versions = new Map();
        protocol.on('ServiceWorker.workerVersionUpdated', ({ versions: updated }) => {
            for (const version of updated)
                versions.set(version.versionId, `${version.versionId} ${version.status} ${version.runningStatus}`);
        });
        await protocol.send('ServiceWorker.enable');
        await new Promise(resolve => setTimeout(resolve, 500));
        return Array.from(versions.values()).join(', ') || 'none';
    } catch (error) {
        return `not told: ${error.message}`;
    } finally {
        await protocol?.detach().catch(() => {});
    }
}

// Stops what PAGE is loading, where the engine can; a fresh load replaces
// it everywhere.
async function stop_loading(engine, page) {
    if (engine.lacks.devtools !== undefined)
        return;
    const protocol = await page.createCDPSession();
    try {
        await protocol.send('Page.stopLoading');
    } finally {
        await protocol.detach().catch(() => {});
    }
}

/* ===== Input ===== */

// Presses the keys of a chord such as 'Control+C' together, as a person
// does: each down in order, then each up in reverse.
async function press(page, chord) {
    const keys = chord.split('+').map(key => (key.length === 1 && /[A-Z]/.test(key) ? `Key${key}` : key));
    for (const key of keys.slice(0, -1))
        await page.keyboard.down(key);
    await page.keyboard.press(keys.at(-1));
    for (const key of keys.slice(0, -1).reverse())
        await page.keyboard.up(key);
}

// Inserts TEXT where PAGE's keyboard is, as an input method or a paste
// does, with no key pressed; where the engine cannot, TEXT is typed.
async function insert_text(t, engine, page, text) {
    if (engine.lacks.insert_text === undefined) {
        await page.keyboard.sendCharacter(text);
        return;
    }
    note_lack(t, engine, 'insert_text', 'the text is typed');
    await page.keyboard.type(text);
}

// What an input method does in the focused field, made of synthetic
// events: each of COMPOSED's texts in turn, an Enter that picks a
// candidate (it belongs to the input method), then the last text
// committed.
function compose_in_field(composed) {
    const field = document.activeElement;
    field.dispatchEvent(new CompositionEvent('compositionstart', { bubbles: true, data: '' }));
    for (const text of composed) {
        field.dispatchEvent(new CompositionEvent('compositionupdate', { bubbles: true, data: text }));
        field.value = text;
        field.dispatchEvent(new InputEvent('input', { bubbles: true, data: text, inputType: 'insertCompositionText', isComposing: true }));
        field.dispatchEvent(new KeyboardEvent('keydown', { bubbles: true, cancelable: true, key: 'Enter', code: 'Enter', isComposing: true }));
    }
    field.dispatchEvent(new CompositionEvent('compositionend', { bubbles: true, data: composed.at(-1) }));
    field.dispatchEvent(new InputEvent('input', { bubbles: true, data: composed.at(-1), inputType: 'insertText' }));
}

// Composes in PAGE's focused field with an input method each of COMPOSED's
// texts in turn, then commits the last; where the engine has no input
// method, with synthetic events (compose_in_field).
async function compose(t, engine, page, composed) {
    if (engine.lacks.input_method !== undefined) {
        note_lack(t, engine, 'input_method', 'the composition is made of synthetic events');
        await page.evaluate(compose_in_field, composed);
        return;
    }
    const protocol = await page.createCDPSession();
    try {
        for (const text of composed)
            await protocol.send('Input.imeSetComposition', { text, selectionStart: text.length, selectionEnd: text.length });
        await protocol.send('Input.insertText', { text: composed.at(-1) });
    } finally {
        await protocol.detach().catch(() => {});
    }
}

// Presses Control with the key at CODE ('KeyC') on a layout where that key
// gives KEY ('с'); VIRTUAL_KEY is the key's Windows code. Where the engine
// types with the US layout only, the keydown is a synthetic event.
async function press_control_on_layout(t, engine, page, { key, code, virtual_key }) {
    if (engine.lacks.layout_keys !== undefined) {
        note_lack(t, engine, 'layout_keys', `the key giving ${key} is a synthetic event`);
        await page.evaluate((pressed, place) => document.activeElement.dispatchEvent(new KeyboardEvent('keydown',
            { key: pressed, code: place, ctrlKey: true, bubbles: true, cancelable: true })), key, code);
        return;
    }
    const protocol = await page.createCDPSession();
    try {
        for (const type of ['rawKeyDown', 'keyUp'])
            await protocol.send('Input.dispatchKeyEvent', { type, modifiers: 2, key, code, windowsVirtualKeyCode: virtual_key });
    } finally {
        await protocol.detach().catch(() => {});
    }
}

// Lets PAGE, from ORIGIN, read the clipboard where the engine grants that;
// resolves to a function that runs CHECK on the clipboard's text, which
// does nothing where the page cannot read it (T is told).
async function clipboard_reader(t, engine, page, origin) {
    if (engine.lacks.clipboard_permission !== undefined) {
        note_lack(t, engine, 'clipboard_permission', 'the copy is read back by pasting it alone');
        return async () => {};
    }
    await page.browserContext().overridePermissions(origin, ['clipboard-read', 'clipboard-write']);
    return async check => check(await page.evaluate(() => navigator.clipboard.readText()));
}

// Runs CHECK on the id of the element that holds PAGE's keyboard, where the
// page can hold it before a click; T is told where it cannot.
async function check_keyboard_focus(t, engine, page, check) {
    if (in_frame(engine, page) && engine.lacks.frame_focus !== undefined) {
        note_lack(t, engine, 'frame_focus', 'the field\'s keyboard at the start is checked in the desktop window; keys typed reach it through the page');
        return;
    }
    await check(await page.evaluate(() => document.activeElement.id));
}

// Doubles the browser's text size for PAGE, loaded from URL and loaded
// again (READY as for load_page) where the engine sets the default size;
// elsewhere the root element's size is doubled, which a page sized in rem
// and em follows as it follows the default size.
async function double_text_size(t, engine, page, { url, ready }) {
    if (engine.lacks.font_size !== undefined) {
        note_lack(t, engine, 'font_size', 'the root element\'s text size is doubled instead');
        await page.evaluate(() => { document.documentElement.style.fontSize = '200%'; });
        return;
    }
    // The session is kept: a setting may go with it.
    const protocol = await page.createCDPSession();
    await protocol.send('Page.setFontSizes', { fontSizes: { standard: 32, fixed: 26 } });
    await load_page(t, engine, page, { url, reload: true, ready });
}

// Zooms PAGE in to SCALE, as a pinch does (a test that needs it is
// declared with needing(engine, 'pinch_zoom')).
async function pinch_zoom(page, scale) {
    // The session is kept: the zoom goes with it.
    const protocol = await page.createCDPSession();
    await protocol.send('Emulation.setPageScaleFactor', { pageScaleFactor: scale });
}

// Starts watching the page's main thread: the browser's long tasks where
// it reports them (REPORTED), else the longest wait of a timer asking for
// 10 ms, which a task holding the thread delays.
function watch_main_thread(reported) {
    globalThis.long_tasks = [];
    if (reported) {
        new PerformanceObserver(list => globalThis.long_tasks.push(...list.getEntries().map(entry => Math.round(entry.duration))))
            .observe({ type: 'longtask' });
        return;
    }
    let last = performance.now();
    const tick = () => {
        const now = performance.now();
        if (now - last > 50)
            globalThis.long_tasks.push(Math.round(now - last));
        last = now;
        globalThis.long_task_timer = setTimeout(tick, 10);
    };
    tick();
}

// Starts watching PAGE's long tasks (watch_main_thread); resolves to a
// function that resolves to their lengths in ms so far.
async function watch_long_tasks(t, engine, page) {
    const reported = engine.lacks.long_tasks === undefined;
    if (!reported)
        note_lack(t, engine, 'long_tasks', 'a timer asking for 10 ms measures how long the thread is held');
    await page.evaluate(watch_main_thread, reported);
    return () => page.evaluate(() => globalThis.long_tasks);
}

/* ===== The page's worker ===== */

// Takes PAGE's browser off the network or back (OFFLINE), where the engine
// can; else T is told, and the host the row stops is all that is offline.
async function set_offline(t, engine, page, offline) {
    if (engine.lacks.offline_mode === undefined)
        await page.setOfflineMode(offline);
    else if (offline)
        note_lack(t, engine, 'offline_mode', 'the host stopped is all that is offline');
}

// Keeps this page from telling a new worker to take over, as a page that
// is still loading has not yet told it; hand_over() then tells it.
function never_hand_over() {
    if (typeof globalThis.hand_over === 'function')
        return;
    const post = ServiceWorker.prototype.postMessage;
    ServiceWorker.prototype.postMessage = function (message, ...rest) {
        if (message !== 'take over')
            post.call(this, message, ...rest);
    };
    globalThis.hand_over = async () => {
        const waiting = (await navigator.serviceWorker.getRegistration()).waiting;
        if (waiting)
            post.call(waiting, 'take over');
    };
}

// Keeps PAGE from handing over to a new worker, now and on its next loads;
// globalThis.hand_over() in it then hands over.
async function hold_hand_over(t, engine, page) {
    await page.evaluate(never_hand_over);
    if (engine.lacks.init_script === undefined) {
        await page.evaluateOnNewDocument(never_hand_over);
        return;
    }
    note_lack(t, engine, 'init_script', 'the page\'s copy keeps the hand-over back from its first script, asked to by the tab\'s session storage');
    await page.evaluate(key => sessionStorage.setItem(key, 'yes'), hold_key);
}

// Counts, from the page's first script on, its attempts to register a
// service worker, in globalThis.registrations_tried.
function count_worker_registrations() {
    globalThis.registrations_tried = 0;
    if (typeof ServiceWorkerContainer === 'undefined')
        return;
    const register = ServiceWorkerContainer.prototype.register;
    ServiceWorkerContainer.prototype.register = function (...details) {
        globalThis.registrations_tried += 1;
        return register.apply(this, details);
    };
}

// Has PAGE count its attempts to register a worker from its next load on
// (count_worker_registrations); the page's copy counts them itself where
// the engine runs no script before the page's own.
async function count_registrations(engine, page) {
    if (engine.lacks.init_script === undefined)
        await page.evaluateOnNewDocument(count_worker_registrations);
}

// PAGE and, where the engine has tabs, COUNT - 1 more of BROWSER; else T is
// told that PAGE does the work of all, as INSTEAD says.
async function tabs(t, engine, browser, page, count, instead) {
    if (engine.lacks.tabs !== undefined) {
        note_lack(t, engine, 'tabs', instead);
        return [page];
    }
    const more = [];
    while (more.length < count - 1)
        more.push(await browser.newPage());
    return [page, ...more];
}

// The address of PAGE's manifest as the browser parsed it, having run
// CHECK on the errors it found there; where the engine does not tell,
// the address the page links, as it is served (T is told).
async function parsed_manifest_url(t, engine, page, check) {
    if (engine.lacks.manifest_parser !== undefined) {
        note_lack(t, engine, 'manifest_parser', 'the manifest is read as it is served');
        return page.evaluate(() => document.querySelector('link[rel="manifest"]')?.href);
    }
    const protocol = await page.createCDPSession();
    try {
        const parsed = await protocol.send('Page.getAppManifest');
        await check(parsed.errors);
        return parsed.url;
    } finally {
        await protocol.detach().catch(() => {});
    }
}

// Runs CHECK on what keeps PAGE's app from being installed, where the
// browser says; elsewhere T is told.
async function check_installability(t, engine, page, check) {
    if (engine.lacks.installability !== undefined) {
        note_lack(t, engine, 'installability', 'the manifest\'s own checks stand for it');
        return;
    }
    const protocol = await page.createCDPSession();
    try {
        await check((await protocol.send('Page.getInstallabilityErrors')).installabilityErrors);
    } finally {
        await protocol.detach().catch(() => {});
    }
}

// Runs CHECK(scheme) with PAGE in each colour scheme the engine can switch
// it to, light and dark, and leaves it light; where it can switch it to
// none, in the light one alone (T is told).
async function in_each_color_scheme(t, engine, page, check) {
    if (engine.lacks.color_scheme !== undefined) {
        note_lack(t, engine, 'color_scheme', 'the light scheme alone is checked');
        await check('light');
        return;
    }
    for (const scheme of ['light', 'dark']) {
        await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
        await check(scheme);
    }
    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
}

module.exports = {
    engine_named, engine_names, launch_browser, browser_version, start_browsers, new_page, set_window, errors_of,
    note_lack, needing, load_page, load_bound_ms,
    press, insert_text, compose, press_control_on_layout, clipboard_reader, check_keyboard_focus, double_text_size,
    pinch_zoom, watch_long_tasks,
    worker_name, write_worker, page_folder_for, harness_files,
    set_offline, hold_hand_over, count_registrations, tabs, parsed_manifest_url, check_installability, in_each_color_scheme,
};
