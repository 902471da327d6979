// SPDX-License-Identifier: MIT
// packaging/web/strip.js, which the build runs on the page's scripts and
// style sheet before they are hashed: what it drops, what it must keep
// (text that only looks like a comment), and what it refuses.
// Usage: node web_strip_test.js (the build's copies are tried by the browser tests)
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { strip } = require(path.join(__dirname, '..', 'packaging', 'web', 'strip.js'));

const stripped = [
    {
        name: 'a script: comments, indentation and blank lines go, the licence line stays',
        file: 'page.js',
        input: '// SPDX-License-Identifier: MIT\n// What it does.\n\'use strict\';\n\n/* ===== Part ===== */\n\nfunction f(a) {\n    // Why.\n    return a; // The answer.\n}\n',
        output: '// SPDX-License-Identifier: MIT\n\'use strict\';\nfunction f(a) {\nreturn a;\n}\n',
    },
    {
        name: 'a script: a block comment over several lines goes whole',
        file: 'page.js',
        input: 'a();\n/* One\n   two\n   three */\nb();\n',
        output: 'a();\nb();\n',
    },
    {
        name: 'a script: `//` in a string, a template, a regular expression or after a division stays',
        file: 'page.js',
        input: [
            "const url = 'http://host/ // not a comment';",
            'const text = `a // b`;',
            'const pattern = /^https?:\\/\\/ x/;',
            'const half = a / 2; // half',
            "const quote = \"it's\"; // a quote",
            '',
        ].join('\n'),
        output: [
            "const url = 'http://host/ // not a comment';",
            'const text = `a // b`;',
            'const pattern = /^https?:\\/\\/ x/;',
            'const half = a / 2; // half',
            "const quote = \"it's\"; // a quote",
            '',
        ].join('\n'),
    },
    {
        name: 'a script: each line of code stays a line of its own',
        file: 'page.js',
        input: 'let a = b\n    // c\n(d)\nreturn\n    x;\n',
        output: 'let a = b\n(d)\nreturn\nx;\n',
    },
    {
        name: 'a script: an escaped backtick does not open a template',
        file: 'page.js',
        input: 'const tick = \'\\`\';\n',
        output: 'const tick = \'\\`\';\n',
    },
    {
        name: 'a style sheet: comments go, strings and the licence comment stay',
        file: 'page.css',
        input: '/* SPDX-License-Identifier: MIT */\n\n/* A\n   comment. */\na {\n    content: \'/* kept */\';\n    color: red; /* why */\n}\n',
        output: '/* SPDX-License-Identifier: MIT */\na {\ncontent: \'/* kept */\';\ncolor: red;\n}\n',
    },
    {
        name: 'a style sheet: an escaped quote or backslash neither ends a string nor opens one',
        file: 'page.css',
        input: [
            'a { content: "\\"/*"; color: red; } /* x */ b { color: blue; }',
            "a { content: '\\'/*'; } /* x */",
            'a { content: "\\\\"; } /* x */',
            '.q\\"b { color: red; } /* x */',
            '',
        ].join('\n'),
        output: [
            'a { content: "\\"/*"; color: red; }  b { color: blue; }',
            "a { content: '\\'/*'; }",
            'a { content: "\\\\"; }',
            '.q\\"b { color: red; }',
            '',
        ].join('\n'),
    },
    {
        name: 'a style sheet: a comment between two tokens leaves a space',
        file: 'page.css',
        input: 'a { margin: 1px/**/2px; padding: 0/* x */0; }\n',
        output: 'a { margin: 1px 2px; padding: 0 0; }\n',
    },
    {
        name: 'a script: a block comment closed on the line it opens after code stays',
        file: 'page.js',
        input: 'a(); /* one */ b(); /* two */\n',
        output: 'a(); /* one */ b(); /* two */\n',
    },
];

for (const row of stripped) {
    test(row.name, () => {
        assert.equal(strip(row.input, row.file), row.output);
    });
}

// Where a line's leading blanks or its end may be text, or the comment's
// end is unsure, the build stops rather than change the program.
const refused = [
    { name: 'a template over two lines', file: 'page.js', input: 'const t = `one\n    two`;\n', error: /page\.js:1: a string or template that goes on past its line/ },
    { name: 'a string continued past its line', file: 'page.js', input: "const s = 'one \\\n    two';\n", error: /page\.js:1: a string or template/ },
    { name: 'code after a block comment', file: 'page.js', input: '/* a */ b();\n', error: /page\.js:1: code after a block comment/ },
    { name: 'a block comment that never ends', file: 'page.js', input: 'a();\n/* b\n', error: /never ends/ },
    { name: 'a style sheet\'s string that never ends', file: 'page.css', input: "b {}\na { content: 'b; }\n", error: /page\.css:2: a string that never ends/ },
    { name: 'a style sheet\'s string continued past its line', file: 'page.css', input: 'a { content: "one \\\n    two"; }\n', error: /page\.css:1: a string that goes on past its line/ },
    { name: 'a style sheet\'s unquoted url(', file: 'page.css', input: 'b {}\na { background: url(http://x/*y.png); }\n', error: /page\.css:2: an unquoted url\(/ },
    { name: 'a block comment opened after code', file: 'page.js', input: 'x = 1; /* start\nsee a //b here */\n', error: /page\.js:1: a block comment opened after code/ },
    { name: 'a block comment opened after code and a closed one', file: 'page.js', input: 'a(); /* one */ b(); /* two\n*/\n', error: /page\.js:1: a block comment opened after code/ },
    { name: 'a file of another kind', file: 'index.html', input: '<p>\n', error: /neither a script nor a style sheet/ },
];

for (const row of refused) {
    test(`refused: ${row.name}`, () => {
        assert.throws(() => strip(row.input, row.file), row.error);
    });
}
