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
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { engine_named, launch_browser, new_page, note_lack } = require('./browsers.js');
const { start_static_server } = require('./static_server.js');
const { add_error_catcher } = require('./webkit.js');

const [engine_name, built_page_folder, cases_folder, source_folder, artefacts] = process.argv.slice(2);
const engine = engine_named(engine_name);
// Each result names the engine it ran in.
const test = (name, ...rest) => node_test(`${engine.name}: ${name}`, ...rest);
const policy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
const update_note = 'A new version is ready on the next opening.';
const worker_name = 'service_worker.js';
// Long enough for a loaded machine; a page that works answers in milliseconds.
const patience_ms = 15000;
const session = {
    input: fs.readFileSync(path.join(cases_folder, 'fahrenheit_session.in'), 'utf8'),
    output: fs.readFileSync(path.join(cases_folder, 'fahrenheit_session.out')),
};
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'degreeswapper-offline-'));
after(() => fs.rmSync(scratch, { recursive: true, force: true }));
// Where the driver reports no error, a copy of the page catches them, its
// worker written again for it.
const page_folder = engine.lacks.console === undefined ? built_page_folder : path.join(scratch, 'page');
if (page_folder !== built_page_folder) {
    fs.cpSync(built_page_folder, page_folder, { recursive: true });
    add_error_catcher(page_folder);
    write_worker(page_folder, stored_deployment(built_page_folder).version);
}
fs.mkdirSync(artefacts, { recursive: true });

/* ===== Deployments ===== */

// A second deployment of the page: a copy of the folder with a new version
// whose page, style sheet and a script each carry a mark the page can
// read, and its worker written again by the build's own script.
function second_deployment() {
    const folder = fs.mkdtempSync(path.join(scratch, 'second-'));
    fs.cpSync(page_folder, folder, { recursive: true });
    const edit = (name, change) => {
        const file = path.join(folder, name);
        fs.writeFileSync(file, change(fs.readFileSync(file, 'utf8')));
    };
    edit('index.html', text => text.replace('</head>', '<meta name="deployment" content="2">\n</head>'));
    edit('page.css', text => `${text}:root { --deployment: 2; }\n`);
    edit('wasi_host.js', text => `${text}globalThis.degreeswapper_deployment = 2;\n`);
    write_worker(folder, `${stored_deployment(page_folder).version}.next`);
    return folder;
}

// Writes the worker of the page in FOLDER, storing VERSION, by the build's
// own script.
function write_worker(folder, version) {
    const files = fs.readdirSync(folder).filter(name => name !== worker_name);
    execFileSync(process.env.DEGREESWAPPER_CMAKE || 'cmake', [
        `-DFOLDER=${folder}`, `-DFILES=${files.join('|')}`, `-DVERSION=${version}`,
        `-DTEMPLATE=${path.join(source_folder, 'web', `${worker_name}.in`)}`,
        '-P', path.join(source_folder, 'packaging', 'web_store.cmake')]);
}

// Takes the page's browser off the network or back (OFFLINE), where the
// engine can; else T is told, and the stopped host alone is offline.
async function set_offline(t, page, offline) {
    if (engine.lacks.offline_mode === undefined)
        await page.setOfflineMode(offline);
    else if (offline)
        note_lack(t, engine, 'offline_mode', 'the host stopped is all that is offline');
}

// The version and the file names that FOLDER's worker stores.
function stored_deployment(folder) {
    const worker = fs.readFileSync(path.join(folder, worker_name), 'utf8');
    return {
        version: worker.match(/^const version = '([^']*)';$/m)[1],
        files: Array.from(worker.matchAll(/^ {4}\['([^']+)', '[0-9a-f]{64}'\],$/gm), match => match[1]).sort(),
    };
}

// The deployment whose files the page loaded: its page, style sheet and
// script each say, '1' for the first (unmarked) one.
function loaded_marks() {
    return [
        document.querySelector('meta[name="deployment"]')?.content ?? '1',
        getComputedStyle(document.documentElement).getPropertyValue('--deployment').trim() || '1',
        String(globalThis.degreeswapper_deployment ?? 1),
    ];
}

/* ===== PNG ===== */

// The width and height in a PNG file's header.
function png_size(bytes) {
    assert.equal(bytes.subarray(0, 8).toString('latin1'), '\x89PNG\r\n\x1a\n', 'not a PNG file');
    return `${bytes.readUInt32BE(16)}x${bytes.readUInt32BE(20)}`;
}

/* ===== Browser ===== */

// A browser with a new persistent profile of its own, its page, and the
// errors the page logs or throws.
async function open_browser() {
    const profile = fs.mkdtempSync(path.join(scratch, 'profile-'));
    const browser = await launch_browser(engine, { profile });
    const { page, errors } = await new_page(engine, browser, { window: { width: 1000, height: 960 } });
    return { browser, page, errors };
}

// ERRORS, the page's, with those its error catcher holds where the engine
// reports none itself.
async function errors_of(page, errors) {
    await page.collect_errors?.();
    return errors;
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
        let server = await start_static_server({ folder: page_folder, prefix: host.prefix, headers: { 'Content-Security-Policy': policy } });
        try {
            // The first visit: a whole session, and the worker in control
            // with its store, which holds the whole folder and nothing else.
            await page.goto(server.url);
            await run_session(page);
            await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: patience_ms });
            assert.equal(await page.evaluate(() => navigator.serviceWorker.controller.scriptURL), `${server.url}${worker_name}`);
            const first = stored_deployment(page_folder);
            const folder_files = fs.readdirSync(page_folder).filter(name => name !== worker_name).sort();
            assert.deepEqual(first.files, folder_files, 'the worker does not store exactly the folder');
            const [store] = await page.evaluate(read_stores);
            assert.ok(store.name.includes(` ${first.version} `), `the store ${store.name} does not name the version`);
            assert.deepEqual(store.files, folder_files);
            assert.deepEqual(await errors_of(page, errors), []);

            // The manifest, its icons, its colours, and Chromium's verdict.
            const devtools = engine.lacks.devtools === undefined ? await page.createCDPSession() : null;
            let manifest_url;
            if (devtools !== null) {
                const parsed = await devtools.send('Page.getAppManifest');
                manifest_url = parsed.url;
                assert.deepEqual(parsed.errors, []);
            } else {
                note_lack(t, engine, 'manifest_parser', 'the manifest is read as it is served');
                manifest_url = await page.evaluate(() => document.querySelector('link[rel="manifest"]')?.href);
            }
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
            const schemes = engine.lacks.color_scheme === undefined ? ['light', 'dark'] : ['light'];
            if (schemes.length === 1)
                note_lack(t, engine, 'color_scheme', 'only the light theme colour is checked');
            for (const scheme of schemes) {
                if (schemes.length > 1)
                    await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: scheme }]);
                const theme = await page.evaluate(() => Array.from(document.querySelectorAll('meta[name="theme-color"]'))
                    .find(meta => matchMedia(meta.media || 'all').matches)?.content);
                const background = await page.evaluate(page_background);
                assert.equal(theme, background, `the ${scheme} theme colour is not the page's`);
                if (scheme === 'light')
                    assert.deepEqual([manifest.theme_color, manifest.background_color], [background, background]);
            }
            if (schemes.length > 1)
                await page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'light' }]);
            if (devtools !== null) {
                const { installabilityErrors: installability_errors } = await devtools.send('Page.getInstallabilityErrors');
                assert.deepEqual(installability_errors, []);
            } else {
                note_lack(t, engine, 'installability', 'the manifest\'s own checks stand for it');
            }

            // Offline, the host gone: the page opens and converts.
            await server.close();
            await set_offline(t, page, true);
            await page.reload();
            await run_session(page);
            await page.screenshot({ path: path.join(artefacts, `${engine.name}_offline_${host.prefix === '/' ? 'root' : 'subpath'}.png`) });

            // A second deployment on the same host, met on the next online
            // visit: that page is still all the first one's, its store is
            // replaced whole, the old one deleted, and the page says once
            // that the new version comes with the next opening.
            const second_folder = second_deployment();
            const second = stored_deployment(second_folder);
            server = await start_static_server({ folder: second_folder, prefix: host.prefix, headers: { 'Content-Security-Policy': policy }, port: server.port });
            await set_offline(t, page, false);
            await page.reload();
            await page.waitForFunction(text => document.body.innerText.includes(text), { timeout: patience_ms }, update_note);
            assert.deepEqual(await page.evaluate(loaded_marks), ['1', '1', '1']);
            const stores = await page.evaluate(read_stores);
            assert.equal(stores.length, 1, `stores left: ${stores.map(each => each.name).join(', ')}`);
            assert.ok(stores[0].name.includes(` ${second.version} `), `the store ${stores[0].name} is not the new one`);
            assert.deepEqual(stores[0].files, second.files);
            assert.deepEqual(await errors_of(page, errors), []);
            for (const online of [true, false]) {
                if (!online) {
                    await server.close();
                    await set_offline(t, page, true);
                }
                await page.reload();
                await run_session(page);
                assert.deepEqual(await page.evaluate(loaded_marks), ['2', '2', '2'], online ? 'online' : 'offline');
                assert.ok(!(await page.evaluate(() => document.body.innerText)).includes(update_note), 'the note came again');
            }
            assert.deepEqual(await errors_of(page, errors), []);
        } finally {
            await server.close();
            await browser.close();
        }
    });
}

/* ===== From disk ===== */

test('opened from file://: works, registers nothing, logs no error', { timeout: 4 * patience_ms }, async t => {
    const { browser, page, errors } = await open_browser();
    try {
        const can_count = engine.lacks.init_script === undefined;
        if (!can_count)
            note_lack(t, engine, 'init_script', 'no worker may control the page, and no error may be caught');
        // Counts the page's attempts to register a worker, which from
        // file:// could only fail; Firefox has no workers there at all.
        if (can_count) {
            await page.evaluateOnNewDocument(() => {
                globalThis.registrations_tried = 0;
                if (typeof ServiceWorkerContainer === 'undefined')
                    return;
                const register = ServiceWorkerContainer.prototype.register;
                ServiceWorkerContainer.prototype.register = function (...details) {
                    globalThis.registrations_tried += 1;
                    return register.apply(this, details);
                };
            });
        }
        await page.goto(pathToFileURL(path.join(page_folder, 'index.html')).href);
        await run_session(page);
        if (can_count)
            assert.equal(await page.evaluate(() => globalThis.registrations_tried), 0);
        assert.equal(await page.evaluate(() => navigator.serviceWorker?.controller ?? null), null);
        assert.deepEqual(await errors_of(page, errors), []);
    } finally {
        await browser.close();
    }
});
