// SPDX-License-Identifier: MIT
// Copies a script or style sheet of the web page into the page's folder
// without what a browser never reads: comments, indentation and blank
// lines, which were half of the shipped text. Run by the build before the
// folder's files are hashed and stamped (packaging/web/service_worker.cmake):
//   node strip.js INPUT OUTPUT
// A script keeps its lines of code as they are, one per line, so that a
// line's end still ends a statement wherever it did; a comment is dropped
// when it is a whole line, or ends a line whose code holds no quote,
// backtick or slash, the places where `//` could be text. A style sheet
// loses every comment outside its strings, a comment that joins two tokens
// leaving a space. The licence line (SPDX-License-Identifier) stays. What
// this cannot strip for certain fails the build, naming the line, rather
// than ship a changed program: in a script, a string, template or block
// comment that goes on past its line, or a block comment opened after code
// and not closed on its line; in a style sheet, a string that goes on past
// its line, or an unquoted url(, whose text may hold `/*`.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const licence = /SPDX-License-Identifier/;

// TEXT, a script, stripped; throws naming the line it cannot strip.
function strip_script(text, name) {
    const kept = [];
    let in_comment = false;
    for (const [index, line] of text.split('\n').entries()) {
        const where = `${name}:${index + 1}`;
        let code = line.trim();
        if (in_comment) {
            in_comment = !code.includes('*/');
            if (!in_comment && !code.endsWith('*/'))
                throw new Error(`${where}: code after a block comment`);
            continue;
        }
        if (licence.test(code)) {
            kept.push(code);
            continue;
        }
        if (code.startsWith('//'))
            continue;
        if (code.startsWith('/*')) {
            const end = code.indexOf('*/', 2);
            if (end < 0)
                in_comment = true;
            else if (end !== code.length - 2)
                throw new Error(`${where}: code after a block comment`);
            continue;
        }
        const trailing = code.indexOf(' //');
        if (trailing > 0 && !/['"`/]/.test(code.slice(0, trailing)))
            code = code.slice(0, trailing).trimEnd();
        // Whether this `/*` is text or opens a comment over the next lines
        // is past a line-based reading.
        const opened = code.lastIndexOf('/*');
        if (opened >= 0 && code.indexOf('*/', opened + 2) < 0)
            throw new Error(`${where}: a block comment opened after code`);
        const unquoted = code.replace(/\\./g, '');
        if ((unquoted.match(/`/g) || []).length % 2 !== 0 || code.endsWith('\\'))
            throw new Error(`${where}: a string or template that goes on past its line`);
        if (code !== '')
            kept.push(code);
    }
    if (in_comment)
        throw new Error(`${name}: a block comment that never ends`);
    return `${kept.join('\n')}\n`;
}

// TEXT, a style sheet, stripped; throws naming the line it cannot strip.
function strip_style(text, name) {
    const where = at => `${name}:${text.slice(0, at).split('\n').length}`;
    const unquoted_url = /url\((?!\s*["'])/iy;
    let out = '';
    let at = 0;
    while (at < text.length) {
        const char = text[at];
        unquoted_url.lastIndex = at;
        if (char === '\\') {
            out += text.slice(at, at + 2);
            at += 2;
        } else if (char === '"' || char === '\'') {
            let end = at + 1;
            while (end < text.length && text[end] !== char && text[end] !== '\n') {
                if (text.startsWith('\\\n', end))
                    throw new Error(`${where(at)}: a string that goes on past its line`);
                end += text[end] === '\\' ? 2 : 1;
            }
            if (text[end] !== char)
                throw new Error(`${where(at)}: a string that never ends`);
            out += text.slice(at, end + 1);
            at = end + 1;
        } else if (text.startsWith('/*', at)) {
            const end = text.indexOf('*/', at + 2);
            if (end < 0)
                throw new Error(`${where(at)}: a comment that never ends`);
            const comment = text.slice(at, end + 2);
            if (licence.test(comment))
                out += comment;
            else if (/\S$/.test(out) && /^\S/.test(text.slice(end + 2, end + 3)))
                out += ' ';
            at = end + 2;
        } else if (unquoted_url.test(text)) {
            throw new Error(`${where(at)}: an unquoted url(, whose text may hold what looks like a comment`);
        } else {
            out += char;
            at += 1;
        }
    }
    const lines = out.split('\n').map(line => line.trim()).filter(line => line !== '');
    return `${lines.join('\n')}\n`;
}

// The stripped text of the file called NAME, by its kind.
function strip(text, name) {
    if (name.endsWith('.js') || name.endsWith('.js.in'))
        return strip_script(text, name);
    if (name.endsWith('.css'))
        return strip_style(text, name);
    throw new Error(`${name}: neither a script nor a style sheet`);
}

if (require.main === module) {
    const [input, output] = process.argv.slice(2);
    try {
        fs.writeFileSync(output, strip(fs.readFileSync(input, 'utf8'), path.basename(input)));
    } catch (error) {
        console.error(`strip.js: ${error.message}`);
        process.exit(1);
    }
}

module.exports = { strip };
