// SPDX-License-Identifier: MIT
// The page as an installed web app, in one headless browser engine with a
// persistent profile (Chromium finds no app installable in an incognito
// one), served by a static host under the security policy the page is made
// for, at the host's root and under a subpath: the manifest and its icons,
// Chromium's installability check, a reload offline with the host gone, and
// a second deployment replacing the stored one whole. And from file://,
// where nothing is registered and nothing is logged as an error.
// Usage: node offline_test.js ENGINE PAGE_FOLDER CASES_FOLDER SOURCE_FOLDER ARTEFACTS_FOLDER
// ENGINE is chromium, firefox or webkit (tests/browsers.js starts it); each result
// is named after it.
// SOURCE_FOLDER gives the build's worker template and the script that
// writes the worker, with which the test makes its second deployment;
// DEGREESWAPPER_CMAKE names cmake (default: the one on PATH).
// ARTEFACTS_FOLDER receives a screenshot of each offline reload.
'use strict';

const { test: node_test, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const {
    engine_named, launch_browser, new_page, errors_of, load_page, worker_name, write_worker, page_folder_for,
    set_offline, hold_hand_over, count_registrations, tabs, parsed_manifest_url, check_installability, in_each_color_scheme,
} = require('./browsers.js');
const { start_static_server } = require('./static_server.js');

const [engine_name, built_page_folder, cases_folder, source_folder, artefacts] = process.argv.slice(2);
const engine = engine_named(engine_name);
// Each result names the engine it ran in.
const test = (name, ...rest) => node_test(`${engine.name}: ${name}`, ...rest);
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const update_note = 'A new version is ready on the next opening.';
// Long enough for a loaded machine; a page that works answers in milliseconds.
const patience_ms = 15000;
const session = {
    input: fs.readFileSync(path.join(cases_folder, 'fahrenheit_session.in'), 'utf8'),
    output: fs.readFileSync(path.join(cases_folder, 'fahrenheit_session.out')),
};
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-offline-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));
// The built page, or the copy of it the engine needs.
const page_folder = page_folder_for(engine, built_page_folder, scratch, { source_folder });
fs.mkdirSync(artefacts, { recursive: true });

/* ===== Deployments ===== */

// A second deployment of the page: a copy of the folder with a new version
// whose page, style sheet and a script each carry a mark the page can
// read, and its worker written again by the build's own script.
// VERSION names it (by default the first's with '.next'); ALTER(folder),
// if given, changes the folder as a host may serve it, once it is written.
function second_deployment({ version = `${stored_deployment(page_folder).version}.next`, alter = () => {} } = {}) {
    const folder = fs.mkdtempSync(path.join(scratch, 'second-'));
    fs.cpSync(page_folder, folder, { recursive: true });
    const edit = (name, change) => {
        const file = path.join(folder, name);
        fs.writeFileSync(file, change(fs.readFileSync(file, 'utf8')));
    };
    edit('index.html', text => text.replace('</head>', '<meta name="deployment" content="2">\n</head>'));
    edit('page.css', text => `${text}:root { --deployment: 2; }\n`);
    edit('wasi_host.js', text => `${text}globalThis.degreeswapper_deployment = 2;\n`);
    write_worker(folder, version, source_folder);
    alter(folder);
    return folder;
}

// The version and the file names that FOLDER's worker stores.
function stored_deployment(folder) {
    const worker = fs.readFileSync(path.join(folder, worker_name), 'utf8');
    return {
        version: worker.match(/^const version = '([^']*)';$/m)[1],
        files: Array.from(worker.matchAll(/^ {4}\['([^']+)', '[0-9a-f]{64}'\],$/gm), match => match[1]).sort(),
    };
}

// What a load of the page gave, for load_page: null while it loads or is
// about to load itself again (page.js found files of two builds); else
// whether its run started, and the deployment whose files it loaded: its
// page, style sheet and script each say, '1' for the first (unmarked)
// one, null for a file that did not load, which is neither deployment's.
function load_state() {
    if (document.readyState !== 'complete')
        return null;
    try {
        if (globalThis.degreeswapper_page !== undefined && sessionStorage.getItem('degreeswapper reloads') !== null)
            return null;
    } catch {
        // Without session storage the page does not load itself again.
    }
    const style = getComputedStyle(document.documentElement);
    const marks = [
        document.querySelector('meta[name="degreeswapper-build"]') === null ? null
            : document.querySelector('meta[name="deployment"]')?.content ?? '1',
        style.getPropertyValue('--degreeswapper-build').trim() === '' ? null : style.getPropertyValue('--deployment').trim() || '1',
        typeof globalThis.run_degreeswapper !== 'function' ? null : String(globalThis.degreeswapper_deployment ?? 1),
    ];
    return { started: document.getElementById('dialogue')?.hidden === false, marks };
}

// The marks of the files PAGE has loaded (see load_state).
async function loaded_marks(page) {
    return (await page.evaluate(load_state))?.marks;
}

const mixed = state => new Set(state.marks.filter(mark => mark !== null)).size > 1;
const whole = state => state.started && !state.marks.includes(null);

// Loads URL in PAGE (by reloading it if RELOAD), bounded, with one fresh
// load where the engine lost it or the page got no more than some of its
// files; resolves to the load's state. Files of two builds are the
// page's fault, and are left to the row to fail on.
async function load(t, page, url, { reload = false } = {}) {
    const { value } = await load_page(t, engine, page,
        { url, reload, ready: load_state, accepted: state => whole(state) || mixed(state) });
    return value;
}

/* ===== PNG ===== */

// The width and height in a PNG file's header.
function png_size(bytes) {
    assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', 'not a PNG file');
    return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

/* ===== Browser ===== */

// A browser with a new persistent profile of its own, its page, and the
// errors the page logs or throws; a browser whose page cannot open is ended.
async function open_browser() {
    const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    const browser = await launch_browser(engine, { profile });
    try {
        const { page, errors } = await new_page(engine, browser, { window: { width: 1000, height: 960 } });
        return { browser, page, errors };
    } catch (error) {
        await browser.close().catch(() => {});
        throw error;
    }
}

// Waits for the page's run to show its first question, types the session's
// answers, and waits for the session's whole output.
async function run_session(page) {
    const first_question = await page.evaluate(async () =>
        Array.from((await globalThis.degreeswapper_page.run_on_bytes(new Uint8Array())).output));
    await wait_for_output(page, Buffer.from(first_question));
    await page.keyboard.type(session.input);
    await wait_for_output(page, session.output);
}

async function wait_for_output(page, expected) {
    await page.waitForFunction(bytes => {
        const output = globalThis.degreeswapper_page?.run_output();
        return output !== undefined && output.length === bytes.length && output.every((byte, at) => byte === bytes[at]);
    }, { timeout: patience_ms }, Array.from(expected)).catch(() => {});
    const output = Buffer.from(await page.evaluate(() => Array.from(globalThis.degreeswapper_page.run_output())));
    assert.equal(output.toString('utf8'), expected.toString('utf8'));
}

// The names of the stores, and the folder's file names in each.
function read_stores() {
    return caches.keys().then(names => Promise.all(names.map(async name => {
        const requests = await (await caches.open(name)).keys();
        const scope = (await navigator.serviceWorker.ready).scope;
        return { name, files: requests.map(request => request.url.slice(scope.length)).sort() };
    })));
}

// The colour the page shows behind its content, as #rrggbb: its body's,
// else its root element's, else the canvas's own in the current scheme.
function page_background() {
    const painted = [document.body, document.documentElement]
        .map(element => getComputedStyle(element).backgroundColor)
        .find(colour => colour !== 'rgba(0, 0, 0, 0)' && colour !== 'transparent');
    let colour = painted;
    if (colour === undefined) {
        const probe = document.createElement('div');
        probe.style.background = 'Canvas';
        document.body.append(probe);
        colour = getComputedStyle(probe).backgroundColor;
        probe.remove();
    }
    const [red, green, blue] = colour.match(/\d+/g).map(Number);
    return `#${[red, green, blue].map(value => value.toString(16).padStart(2, '0')).join('')}`;
}

/* ===== Over HTTP ===== */

// Each row serves the page's folder at PREFIX of a host that sends the
// security policy, in a browser of its own.
const hosts = [
    { name: 'at the root of a host', prefix: '/' },
    { name: 'under a subpath', prefix: '/tools/degreeswapper/' },
];

for (const host of hosts) {
    test(`installed ${host.name}, used offline, updated whole`, { timeout: 8 * patience_ms }, async t => {
        const { browser, page, errors } = await open_browser();
        let server = null;
        try {
            server = await start_static_server({ folder: page_folder, prefix: host.prefix, headers: { 'Content-Security-Policy': policy } });
            // The first visit: a whole session, and the worker in control
            // with its store, which holds the whole folder and nothing else.
            await load(t, page, server.url);
            await run_session(page);
            await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: patience_ms });
            assert.equal(await page.evaluate(() => navigator.serviceWorker.controller.scriptURL), `${server.url}${worker_name}`);
            const first = stored_deployment(page_folder);
            const folder_files = fs.readdirSync(page_folder).filter(name => name !== worker_name).sort();
            assert.deepEqual(first.files, folder_files, 'the worker does not store exactly the folder');
            const [store] = await page.evaluate(read_stores);
            assert.ok(store.name.includes(` ${first.version} `), `the store ${store.name} does not name the version`);
            assert.deepEqual(store.files, folder_files);
            assert.deepEqual(await errors_of(engine, page, errors), []);

            // The manifest, its icons, its colours, and Chromium's verdict.
            const manifest_url = await parsed_manifest_url(t, engine, page, found => assert.deepEqual(found, []));
            assert.equal(manifest_url, `${server.url}manifest.webmanifest`);
            const manifest = await (await fetch(manifest_url)).json();
            assert.equal(manifest.display, 'standalone');
            for (const member of ['start_url', 'scope'])
                assert.match(manifest[member], /^(\.\/|[a-z])/, `${member} is not relative to the page`);
            assert.deepEqual(manifest.icons.map(icon => `${icon.sizes} ${icon.purpose ?? 'any'}`).sort(),
                ['192x192 any', '512x512 any', '512x512 maskable']);
            for (const icon of manifest.icons) {
                const response = await fetch(new URL(icon.src, manifest_url));
                assert.equal(response.status, 200, icon.src);
                assert.equal(png_size(Buffer.from(await response.arrayBuffer())), icon.sizes, icon.src);
            }
            await in_each_color_scheme(t, engine, page, async scheme => {
                const theme = await page.evaluate(() => Array.from(document.querySelectorAll('meta[name="theme-color"]'))
                    .find(meta => matchMedia(meta.media || 'all').matches)?.content);
                const background = await page.evaluate(page_background);
                assert.equal(theme, background, `the ${scheme} theme colour is not the page's`);
                if (scheme === 'light')
                    assert.deepEqual([manifest.theme_color, manifest.background_color], [background, background]);
            });
            await check_installability(t, engine, page, found => assert.deepEqual(found, []));

            // Offline, the host gone: the page opens and converts.
            await server.close();
            await set_offline(t, engine, page, true);
            await load(t, page, server.url, { reload: true });
            await run_session(page);
            await page.screenshot({ path: path.join(artefacts, `${engine.name}_offline_${host.prefix === '/' ? 'root' : 'subpath'}.png`) });

            // A second deployment on the same host, met on the next online
            // visit: that page is still all the first one's, its store is
            // replaced whole, the old one deleted, and the page says once
            // that the new version comes with the next opening.
            const second_folder = second_deployment();
            const second = stored_deployment(second_folder);
            server = await start_static_server({ folder: second_folder, prefix: host.prefix, headers: { 'Content-Security-Policy': policy }, port: server.port });
            await set_offline(t, engine, page, false);
            await load(t, page, server.url, { reload: true });
            await page.waitForFunction(text => document.body.innerText.includes(text), { timeout: patience_ms }, update_note);
            assert.deepEqual(await loaded_marks(page), ['1', '1', '1']);
            // The old store goes once the worker has heard that every open
            // page has loaded, a moment after the note.
            await page.waitForFunction(async () => (await caches.keys()).length === 1, { timeout: patience_ms, polling: 50 }).catch(() => {});
            const stores = await page.evaluate(read_stores);
            assert.equal(stores.length, 1, `stores left: ${stores.map(each => each.name).join(', ')}`);
            assert.ok(stores[0].name.includes(` ${second.version} `), `the store ${stores[0].name} is not the new one`);
            assert.deepEqual(stores[0].files, second.files);
            assert.deepEqual(await errors_of(engine, page, errors), []);
            for (const online of [true, false]) {
                if (!online) {
                    await server.close();
                    await set_offline(t, engine, page, true);
                }
                await load(t, page, server.url, { reload: true });
                await run_session(page);
                assert.deepEqual(await loaded_marks(page), ['2', '2', '2'], online ? 'online' : 'offline');
                assert.ok(!(await page.evaluate(() => document.body.innerText)).includes(update_note), 'the note came again');
            }
            assert.deepEqual(await errors_of(engine, page, errors), []);
        } finally {
            await server?.close();
            await browser.close();
        }
    });
}

/* ===== Updates that go wrong ===== */

// The first visit to the page served at the root of a host with the
// policy: a session, and the worker in control. Resolves to the browser,
// its page, its errors and the host; a visit that fails ends them.
async function first_visit(t, { extra = {} } = {}) {
    const visit = await open_browser();
    let server = null;
    try {
        server = await start_static_server({ folder: page_folder, extra, headers: { 'Content-Security-Policy': policy } });
        await load(t, visit.page, server.url);
        await run_session(visit.page);
        await visit.page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: patience_ms });
        return { ...visit, server, extra };
    } catch (error) {
        await server?.close();
        await visit.browser.close().catch(() => {});
        throw error;
    }
}

// Serves FOLDER on the host's port instead of what it served.
async function deploy(visit, folder) {
    await visit.server.close();
    visit.server = await start_static_server({ folder, extra: visit.extra, headers: { 'Content-Security-Policy': policy }, port: visit.server.port });
}

// Asks the browser to look for a new deployment and waits until its
// worker has been installed, or has failed to be, for 15 s at most.
function look_for_update() {
    return navigator.serviceWorker.getRegistration().then(async registration => {
        await registration.update().catch(() => {});
        const deadline = Date.now() + 15000;
        while (registration.installing !== null && Date.now() < deadline)
            await new Promise(resolve => setTimeout(resolve, 20));
        return { waiting: registration.waiting !== null, active: registration.active.scriptURL };
    });
}

const store_names = () => caches.keys();

const failed_updates = [
    {
        name: 'a deployment served half old, half new, leaves the old store alone',
        deployment: () => second_deployment({ alter: folder => {
            for (const name of ['page.css', 'wasi_host.js'])
                fs.copyFileSync(path.join(page_folder, name), path.join(folder, name));
        } }),
        check: async (visit, t) => {
            await load(t, visit.page, visit.server.url, { reload: true });
            await visit.page.evaluate(look_for_update);
            const names = await visit.page.evaluate(store_names);
            assert.equal(names.length, 1, `stores: ${names.join(', ')}`);
            assert.ok(names[0].includes(` ${stored_deployment(page_folder).version} `), `the store left is ${names[0]}`);
        },
    },
    {
        name: 'a deployment missing a file leaves the old one working offline',
        deployment: () => second_deployment({ alter: folder => fs.rmSync(path.join(folder, 'wasi_host.js')) }),
        check: async (visit, t) => {
            await load(t, visit.page, visit.server.url, { reload: true });
            await visit.page.evaluate(look_for_update);
            await visit.server.close();
            await set_offline(t, engine, visit.page, true);
            await load(t, visit.page, visit.server.url, { reload: true });
            await run_session(visit.page);
            assert.deepEqual(await loaded_marks(visit.page), ['1', '1', '1']);
            await set_offline(t, engine, visit.page, false);
        },
    },
    {
        name: 'a new worker waits for the open page to hand over',
        deployment: () => second_deployment(),
        check: async (visit, t) => {
            await hold_hand_over(t, engine, visit.page);
            await load(t, visit.page, visit.server.url, { reload: true });
            assert.ok((await visit.page.evaluate(look_for_update)).waiting, 'the new worker did not wait');
            // Still waiting a while later: no page told it to take over.
            await new Promise(resolve => setTimeout(resolve, 1000));
            const waiting = await visit.page.evaluate(async () => (await navigator.serviceWorker.getRegistration()).waiting !== null);
            assert.ok(waiting, 'the new worker took over without being told');
        },
    },
    {
        name: 'a second deployment with the same version is not served by the old worker',
        deployment: () => second_deployment({ version: stored_deployment(page_folder).version }),
        check: async (visit, t) => {
            await hold_hand_over(t, engine, visit.page);
            await load(t, visit.page, visit.server.url, { reload: true });
            assert.ok((await visit.page.evaluate(look_for_update)).waiting, 'the new worker did not wait');
            await load(t, visit.page, visit.server.url, { reload: true });
            await run_session(visit.page);
            assert.deepEqual(await loaded_marks(visit.page), ['1', '1', '1']);
        },
    },
];

for (const row of failed_updates) {
    test(row.name, { timeout: 8 * patience_ms }, async t => {
        const visit = await first_visit(t);
        let errors;
        try {
            await deploy(visit, row.deployment());
            await row.check(visit, t);
            errors = await errors_of(engine, visit.page, visit.errors);
        } finally {
            await visit.server.close();
            await visit.browser.close();
        }
        // A host missing a file answers the worker's fetch with 404, which
        // the browser logs; the page itself logs nothing.
        assert.deepEqual(errors.filter(error => !/404|Not Found/.test(error)), []);
    });
}

test('three tabs reloading as a new deployment takes over: 50 loads, none with files of two builds', { timeout: 16 * patience_ms }, async t => {
    const visit = await first_visit(t);
    try {
        // The new worker installed first, and told to take over by one of
        // the tabs midway through their loads.
        const open_tabs = await tabs(t, engine, visit.browser, visit.page, 3, 'one tab makes the 50 loads');
        for (const tab of open_tabs) {
            await load(t, tab, visit.server.url);
            await hold_hand_over(t, engine, tab);
        }
        await deploy(visit, second_deployment());
        assert.ok((await visit.page.evaluate(look_for_update)).waiting, 'the new worker did not wait');
        const loads = [];
        let handed_over = false;
        await Promise.all(open_tabs.map(async (tab, index) => {
            while (loads.length < 50) {
                if (index === 0 && !handed_over && loads.length >= 10) {
                    handed_over = true;
                    await tab.evaluate(() => globalThis.hand_over());
                }
                // A page that finds files of two builds loads itself again:
                // what counts is what it runs with. A load the engine lost,
                // or that got only some of its files, is made once more
                // (load() prints it), and fails the row if that fails too.
                loads.push((await load(t, tab, visit.server.url, { reload: true })).marks);
            }
        }));
        const two_builds = loads.filter(marks => new Set(marks).size !== 1);
        assert.deepEqual(two_builds, [], `${two_builds.length} of ${loads.length} loads`);
        assert.ok(loads.some(marks => marks[0] === '2'), 'the new deployment never took over');
    } finally {
        await visit.server.close();
        await visit.browser.close();
    }
});

// A page of the folder that never says it has loaded, as a page that
// hangs or was closed midway: it counts the questions of each worker (the
// one it was loaded under asks too, until a new one installs).
const silent_page = {
    'silent.html': '<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>Silent</title>\n<script src="silent.js"></script></head><body></body></html>\n',
    'silent.js': "'use strict';\nglobalThis.questions = new Map();\n" +
        "navigator.serviceWorker.onmessage = event => {\n" +
        "    if (event.data === 'loaded?')\n" +
        "        globalThis.questions.set(event.source, (globalThis.questions.get(event.source) ?? 0) + 1);\n" +
        "};\n",
};
// How long the new worker waits for such a page before it deletes the old
// store anyway (page_wait_ms in the worker).
const page_wait_ms = 30000;

// Resolves once what FN, run in PAGE every half second, returns meets
// ENOUGH (by default, is true), or after MS; to whether it did. Each look
// is short, however long the wait.
async function wait_until(page, fn, ms, enough = value => value === true) {
    const deadline = Date.now() + ms;
    for (;;) {
        if (enough(await page.evaluate(fn)))
            return true;
        if (Date.now() > deadline)
            return false;
        await new Promise(resolve => setTimeout(resolve, 500));
    }
}

test('a page that never says it loaded keeps the old store while the new worker waits for it, in one wait, not for ever', { timeout: 12 * patience_ms }, async t => {
    const visit = await first_visit(t, { extra: silent_page });
    try {
        // The silent page, a frame of the open one, under the first worker.
        await visit.page.evaluate(() => new Promise(resolve => {
            const frame = document.createElement('iframe');
            frame.id = 'silent';
            frame.src = 'silent.html';
            frame.addEventListener('load', resolve, { once: true });
            document.body.append(frame);
        }));
        assert.ok(await wait_until(visit.page, () => document.getElementById('silent').contentWindow.navigator.serviceWorker.controller !== null, patience_ms),
            'no worker controls the silent page');
        await visit.page.evaluate(() => {
            const silent = document.getElementById('silent').contentWindow;
            silent.first_worker = silent.navigator.serviceWorker.controller;
        });
        // The open page hands over as soon as the new worker is installed,
        // and says it has loaded.
        await deploy(visit, second_deployment());
        await visit.page.evaluate(look_for_update);
        // The questions of the worker now in control, the new one.
        const questions = () => {
            const silent = document.getElementById('silent').contentWindow;
            const worker = silent.navigator.serviceWorker.controller;
            return worker === silent.first_worker ? 0 : silent.questions.get(worker) ?? 0;
        };
        assert.ok(await wait_until(visit.page, questions, patience_ms, count => count >= 1),
            'the new worker never asked the silent page whether it has loaded');
        // More pages saying they have loaded join the wait under way.
        for (let again = 0; again < 5; again++) {
            await visit.page.evaluate(() => navigator.serviceWorker.controller.postMessage('loaded'));
            await new Promise(resolve => setTimeout(resolve, 200));
        }
        await new Promise(resolve => setTimeout(resolve, 1000));
        const stores = await visit.page.evaluate(store_names);
        assert.equal(stores.length, 2, `the old store went while a page had not said it loaded: ${stores.join(', ')}`);
        assert.equal(await visit.page.evaluate(questions), 1, 'the silent page was asked more than once');
        // And, the wait over, the old store goes.
        const gone = await wait_until(visit.page, async () => (await caches.keys()).length === 1, page_wait_ms + patience_ms);
        const left = await visit.page.evaluate(store_names);
        assert.ok(gone, `the old store is kept for a page that never answers: ${left.join(', ')}`);
        assert.ok(left[0].includes(` ${stored_deployment(page_folder).version}.next `), `the store left is ${left[0]}`);
    } finally {
        await visit.server.close();
        await visit.browser.close();
    }
});

/* ===== From disk ===== */

test('opened from file://: works, registers nothing, logs no error', { timeout: 4 * patience_ms }, async t => {
    const { browser, page, errors } = await open_browser();
    try {
        // The page's attempts to register a worker, which from file://
        // could only fail; Firefox has no workers there at all.
        await count_registrations(engine, page);
        await load(t, page, pathToFileURL(path.join(page_folder, 'index.html')).href);
        await run_session(page);
        assert.equal(await page.evaluate(() => globalThis.registrations_tried), 0);
        assert.equal(await page.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
        assert.deepEqual(await errors_of(engine, page, errors), []);
    } finally {
        await browser.close();
    }
});

/* ===== What the worker answers ===== */

// The SHA-256 of FILE, in hexadecimal.
function sha256_of(file) {
    return require('node:crypto').createHash('sha256').update(fs.readFileSync(file)).digest('hex');
}

// Asks the page's worker for NAME with the start of the SHA-256 WANTED, as
// index.html asks for its files: resolves to the SHA-256 of the bytes
// answered, or what came instead.
function ask_worker([name, wanted]) {
    return fetch(`${name}?sha256=${wanted}`, { cache: 'no-store' }).then(async response => {
        if (!response.ok)
            return `HTTP status ${response.status}`;
        const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', await response.arrayBuffer()));
        return Array.from(digest, byte => byte.toString(16).padStart(2, '0')).join('');
    }, () => 'no file');
}

// A page's own stamp check would load it again with the right files, and
// so hide a worker that answers with another build's: the rows ask the
// worker itself. Each step sets up what the host serves and what the
// stores hold, then asks for a file by a hash.
test('the worker answers a file asked for by its hash with that file or none, never another build\'s', { timeout: 8 * patience_ms }, async t => {
    const visit = await first_visit(t);
    const name = 'wasi_host.js';
    const second_folder = second_deployment();
    const tampered_folder = fs.mkdtempSync(path.join(scratch, 'tampered-'));
    fs.cpSync(page_folder, tampered_folder, { recursive: true });
    fs.appendFileSync(path.join(tampered_folder, name), 'globalThis.tampered = true;\n');
    const hashes = {
        first: sha256_of(path.join(page_folder, name)),
        second: sha256_of(path.join(second_folder, name)),
        tampered: sha256_of(path.join(tampered_folder, name)),
        offline: sha256_of(path.join(page_folder, 'offline.js')),
    };
    const short = hash => hash.slice(0, 16);
    const of_no_build = '0123456789abcdef';
    const answers = new Map([[hashes.first, 'the first build\'s'], [hashes.second, 'the second build\'s'],
        [hashes.tampered, 'the tampered one'], [hashes.offline, 'offline.js']]);
    const steps = [
        {
            name: 'the first build\'s file, from its own store',
            set_up: async () => {
                // The second deployment installed beside it, its store
                // filled, and held from taking over.
                await hold_hand_over(t, engine, visit.page);
                await deploy(visit, second_folder);
                assert.ok((await visit.page.evaluate(look_for_update)).waiting, 'the new worker did not wait');
            },
            ask: [name, short(hashes.first)],
            expected: hashes.first,
        },
        {
            name: 'the second build\'s file, the host gone: from the second\'s store',
            set_up: () => visit.server.close(),
            ask: [name, short(hashes.second)],
            expected: hashes.second,
        },
        {
            name: 'a file of no build, the host serving the second',
            set_up: () => deploy(visit, second_folder),
            ask: [name, of_no_build],
            expected: 'no file',
        },
        {
            name: 'the first build\'s file, the stores dropped (as a browser frees space) and the host serving another',
            set_up: async () => {
                await visit.page.evaluate(async () => { for (const store of await caches.keys()) await caches.delete(store); });
                await deploy(visit, tampered_folder);
            },
            ask: [name, short(hashes.first)],
            expected: 'no file',
        },
        {
            name: 'a file that is the one asked for, the stores dropped: from the host',
            set_up: () => {},
            ask: ['offline.js', short(hashes.offline)],
            expected: hashes.offline,
        },
    ];
    try {
        const wrong = [];
        for (const step of steps) {
            await step.set_up();
            const got = await visit.page.evaluate(ask_worker, step.ask);
            if (got !== step.expected)
                wrong.push(`${step.name}: got ${answers.get(got) ?? got}, not ${answers.get(step.expected) ?? step.expected}`);
        }
        assert.deepEqual(wrong, []);
    } finally {
        await visit.server.close();
        await visit.browser.close();
    }
});
