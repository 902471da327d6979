// SPDX-License-Identifier: MIT
// A static web host for the browser tests, on the loopback address only:
// serves one folder under a path, with the headers a host may add (a
// security policy), as any static host serves the page's folder.
'use strict';

const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');

const content_types = {
    '.html': 'text/html; charset=utf-8',
    '.js': 'text/javascript; charset=utf-8',
    '.css': 'text/css; charset=utf-8',
    '.txt': 'text/plain; charset=utf-8',
    '.json': 'application/json',
    '.webmanifest': 'application/manifest+json',
    '.wasm': 'application/wasm',
    '.png': 'image/png',
    '.svg': 'image/svg+xml',
    '.ico': 'image/x-icon',
};

// Serves the files of FOLDER under PREFIX (which begins and ends with '/'),
// each response with HEADERS besides its content type; a folder's address
// serves its index.html. EXTRA maps more file names under PREFIX to their
// text, served as if they were in the folder. Listens on PORT, by default any free one; a host
// served again on the port of one closed is the same origin to a browser.
// Resolves to { url, port, close }: url is the prefix's address, close()
// stops the server and drops every open connection, so that a browser that
// keeps one alive finds the host gone.
function start_static_server({ folder, prefix = '/', headers = {}, port = 0, extra = {} }) {
    const root = path.resolve(folder);
    const sockets = new Set();
    const server = http.createServer((request, response) => {
        let address = null;
        try {
            address = decodeURIComponent(new URL(request.url, 'http://host').pathname);
        } catch {
            // A malformed escape names no file.
        }
        let file = null;
        const extra_name = address !== null && address.startsWith(prefix) ? address.slice(prefix.length) : null;
        if (extra_name !== null && Object.hasOwn(extra, extra_name)) {
            const type = content_types[path.extname(extra_name)] || 'application/octet-stream';
            response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache', ...headers });
            response.end(request.method === 'HEAD' ? undefined : extra[extra_name]);
            return;
        }
        if (address !== null && address.startsWith(prefix)) {
            const wanted = path.join(root, address.slice(prefix.length) || 'index.html');
            const inside = wanted === root || wanted.startsWith(root + path.sep);
            if (inside && fs.existsSync(wanted))
                file = fs.statSync(wanted).isDirectory() ? path.join(wanted, 'index.html') : wanted;
        }
        if (file === null || !fs.existsSync(file)) {
            response.writeHead(404, { 'Content-Type': 'text/plain', ...headers });
            response.end('Not found\n');
            return;
        }
        const type = content_types[path.extname(file)] || 'application/octet-stream';
        response.writeHead(200, { 'Content-Type': type, 'Cache-Control': 'no-cache', ...headers });
        response.end(request.method === 'HEAD' ? undefined : fs.readFileSync(file));
    });
    server.on('connection', socket => {
        sockets.add(socket);
        socket.on('close', () => sockets.delete(socket));
    });
    return new Promise((resolve, reject) => {
        server.once('error', reject);
        server.listen(port, '127.0.0.1', () => {
            const url = `http://127.0.0.1:${server.address().port}${prefix}`;
            const close = () => new Promise(done => {
                server.close(() => done());
                for (const socket of sockets)
                    socket.destroy();
            });
            resolve({ url, port: server.address().port, close });
        });
    });
}

module.exports = { start_static_server };
