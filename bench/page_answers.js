// SPDX-License-Identifier: MIT
// Times each answer on the web page as its transcript grows: the README's
// answers (a, 98.6, then y to go again) given ANSWERS times in all, each
// by Enter in the field, in Chromium and in Firefox, headless. An answer's
// time is the main thread's work for it: from Enter until the program
// waits again, plus the next frame's rendering (style, layout, paint),
// without the idle wait for that frame. Reported: the median of the first
// hundred answers and of the last hundred, their ratio (goal: 1.5 at most)
// and the slowest answer.
// The browsers are started as a person starts them, with no driver: each
// opens a harness page from a local host, which runs the page in a frame
// of 1000 by 900 pixels and posts its times back.
// Usage: node bench/page_answers.js PAGE_FOLDER [ANSWERS] [ENGINE...]
// ANSWERS defaults to 2000; ENGINE is chromium or firefox (default both).
// DEGREESWAPPER_CHROMIUM and DEGREESWAPPER_FIREFOX name the browsers
// (default /usr/bin/chromium and /usr/bin/firefox-esr).
'use strict';

const { spawn } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const [page_folder, answers_text, ...engine_names] = process.argv.slice(2);
const answer_count = Number(answers_text || 2000);
const engines = {
    chromium: profile => [process.env.DEGREESWAPPER_CHROMIUM || '/usr/bin/chromium',
        ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
            '--disable-background-networking', '--disable-component-update', '--disable-sync',
            `--user-data-dir=${profile}`, '--window-size=1100,1000']],
    firefox: profile => [process.env.DEGREESWAPPER_FIREFOX || '/usr/bin/firefox-esr',
        ['--headless', '--no-remote', '--profile', profile, '--window-size=1100,1000']],
};

/* ===== Harness ===== */

// Runs in the harness page: gives the answers in the frame and returns
// each one's time in milliseconds.
async function time_answers(count) {
    const frame = document.getElementById('page');
    const inner = frame.contentWindow;
    const next_task = () => new Promise(resolve => inner.setTimeout(resolve, 0));
    const next_frame = () => new Promise(resolve => inner.requestAnimationFrame(() => resolve(inner.performance.now())));
    for (;;) {
        const transcript = inner.document.getElementById('transcript');
        if (transcript && transcript.textContent.includes('please press b'))
            break;
        await next_task();
    }
    const answers = ['a', '98.6', 'y'];
    const field = inner.document.getElementById('answer');
    const times = [];
    for (let index = 0; index < count; index++) {
        // Asked for before the answer, so that this frame callback runs
        // before the page's own, whose layout it then counts.
        const frame_start = next_frame();
        const start = inner.performance.now();
        field.value = answers[index % answers.length];
        field.dispatchEvent(new inner.KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
        // The program runs on in microtasks until it waits again.
        await next_task();
        const answered = inner.performance.now();
        const rendering_start = await frame_start;
        await next_task();
        times.push(answered - start + inner.performance.now() - rendering_start);
    }
    return times;
}

function harness_page() {
    return `<!DOCTYPE html><html><head><meta charset="utf-8"><title>answers</title></head>
<body style="margin:0"><iframe id="page" src="index.html" style="width:1000px;height:900px;border:0"></iframe>
<script>
${time_answers.toString()}
document.getElementById('page').addEventListener('load', () => {
    time_answers(${answer_count}).then(
        times => fetch('result', { method: 'POST', body: JSON.stringify({ times }) }),
        error => fetch('result', { method: 'POST', body: JSON.stringify({ error: String(error) }) }));
});
</script></body></html>`;
}

/* ===== Host ===== */

const content_types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css', '.png': 'image/png' };

// Serves the page's folder and the harness; resolves the result posted.
function start_host(on_result) {
    const server = http.createServer((request, response) => {
        const name = new URL(request.url, 'http://host').pathname.slice(1);
        if (request.method === 'POST' && name === 'result') {
            let body = '';
            request.on('data', piece => { body += piece; });
            request.on('end', () => { response.end(); on_result(JSON.parse(body)); });
            return;
        }
        // The page's worker would only add its own work to the page's.
        if (name === 'offline.js') {
            response.writeHead(200, { 'Content-Type': content_types['.js'] });
            response.end('');
            return;
        }
        const file = name === 'answers.html' ? null : path.join(page_folder, path.basename(name || 'index.html'));
        if (file !== null && !fs.existsSync(file)) {
            response.writeHead(404);
            response.end();
            return;
        }
        response.writeHead(200, { 'Content-Type': content_types[file === null ? '.html' : path.extname(file)] || 'application/octet-stream' });
        response.end(file === null ? harness_page() : fs.readFileSync(file));
    });
    return new Promise(resolve => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function median(values) {
    const sorted = [...values].sort((a, b) => a - b);
    const middle = Math.floor(sorted.length / 2);
    return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

async function run_engine(name) {
    let on_result;
    const result = new Promise(resolve => { on_result = resolve; });
    const server = await start_host(on_result);
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), `degreeswapper-${name}-`));
    const [program, args] = engines[name](profile);
    const browser = spawn(program, [...args, `http://127.0.0.1:${server.address().port}/answers.html`], { stdio: process.env.BENCH_DEBUG ? 'inherit' : 'ignore' });
    try {
        const { times, error } = await result;
        if (error)
            throw new Error(`${name}: ${error}`);
        const first = median(times.slice(0, 100));
        const last = median(times.slice(-100));
        console.log(`${name}: ${times.length} answers; median per answer ${first.toFixed(1)} ms at answers 1-100, ` +
            `${last.toFixed(1)} ms at answers ${times.length - 99}-${times.length} (${(last / first).toFixed(2)} times; goal: 1.5 at most); ` +
            `slowest ${Math.max(...times).toFixed(1)} ms`);
    } finally {
        browser.kill();
        await new Promise(resolve => browser.once('exit', resolve));
        server.close();
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

(async () => {
    for (const name of engine_names.length ? engine_names : Object.keys(engines))
        await run_engine(name);
})().catch(error => {
    console.error(error);
    process.exit(1);
});
