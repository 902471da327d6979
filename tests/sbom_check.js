// SPDX-License-Identifier: MIT
// Validates SBOMs as CycloneDX 1.5 JSON documents with CycloneDX's own
// validator, @cyclonedx/cyclonedx-library (its strict JSON schema, which
// also holds the SPDX licence identifiers), and parses every licence
// expression in them with spdx-expression-parse, the parser the SPDX
// licence list's own npm packages come with. Both are pinned in
// package.json. Then what the schema cannot see: every reference in the
// dependencies names a component of the document; the C and C++ runtimes
// carry their own licences; and where the file an SBOM describes lies
// beside it (FILE.cdx.json beside FILE), that the SBOM says what it holds:
// its SHA-256; for a program's zip or Linux tarball, a library component,
// with its licence and origin, for each library its NOTICES names; for the
// project's source tarball, each file with the SHA-256 of its bytes; for a
// .deb, each shared library with its Debian package, and for an .rpm, by
// soname alone, with no Debian package or supplier. With --release, the
// folder is a release: what an SBOM names as published beside it (a C
// library's source) must be there, and listed in SHA256SUMS. Any error
// fails, naming the file and what is wrong.
//
// Usage: node tests/sbom_check.js [--release] SBOM...
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const crypto = require('node:crypto');
const { execFileSync } = require('node:child_process');
const module_folder = path.join(__dirname, '..', 'node_modules');
const { Spec, Validation } = require(path.join(module_folder, '@cyclonedx', 'cyclonedx-library'));
const parse_expression = require(path.join(module_folder, 'spdx-expression-parse'));

// Every licence expression in a document, wherever it stands.
function licence_expressions(value, found = []) {
    if (Array.isArray(value)) {
        value.forEach((item) => licence_expressions(item, found));
    } else if (value !== null && typeof value === 'object') {
        for (const [key, item] of Object.entries(value)) {
            if (key === 'expression' && typeof item === 'string') {
                found.push(item);
            } else {
                licence_expressions(item, found);
            }
        }
    }
    return found;
}

// One validator for every file: it compiles the schemas once.
const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot5);

// The licence each runtime library is under, by its name or soname: a
// library given another's (libstdc++ glibc's) is a wrong statement.
const runtime_licences = [
    [/^(lib(c|m|pthread|dl|rt|mvec)\.so\.|GNU C Library)/, 'LGPL-2.1-or-later'],
    [/^(libstdc\+\+|libgcc|libgcc_s\.so\.|libssp)/, 'GPL-3.0-or-later WITH GCC-exception-3.1'],
];

function sha256(bytes) {
    return crypto.createHash('sha256').update(bytes).digest('hex');
}

function licence_of(component) {
    return (component.licenses || []).map((licence) => licence.expression || (licence.license || {}).id).join(' AND ');
}

// Every dependency's ref and dependsOn must name a component: a library
// left out with its entry kept points at nothing.
function check_references(document, problems) {
    const references = new Set([document.metadata.component, ...(document.components || [])].map((c) => c['bom-ref']));
    for (const dependency of document.dependencies || []) {
        for (const reference of [dependency.ref, ...(dependency.dependsOn || [])]) {
            if (!references.has(reference)) {
                problems.push(`the dependencies name "${reference}", which no component of the document is`);
            }
        }
    }
}

function check_licences(document, problems) {
    for (const component of document.components || []) {
        for (const [pattern, licence] of runtime_licences) {
            if (pattern.test(component.name) && licence_of(component) !== licence) {
                problems.push(`${component.name} is under ${licence}, but the SBOM gives "${licence_of(component)}"`);
            }
        }
    }
}

// The libraries a NOTICES file heads with "- NAME: LICENCE" lines.
function notices_families(text) {
    const summary = text.replace(/\r\n/g, '\n').split('\n---')[0];
    return [...summary.matchAll(/^- (.+?): /gm)].map((match) => match[1]);
}

function read_member(archive, pattern) {
    if (archive.endsWith('.zip')) {
        return execFileSync('unzip', ['-p', archive, pattern], { encoding: 'utf8', maxBuffer: 1 << 26 });
    }
    return execFileSync('tar', ['-xzOf', archive, '--wildcards', pattern], { encoding: 'utf8', maxBuffer: 1 << 26 });
}

// A program's zip or Linux tarball: a library component for each library
// its NOTICES names, with its licence, and its version and Debian package
// where it has one, or how it was found where it has none.
function check_program_archive(archive, document, problems) {
    const notices = read_member(archive, archive.endsWith('.zip') ? '*/NOTICES.txt' : '*/NOTICES');
    const families = notices_families(notices);
    if (families.length === 0) {
        problems.push(`${path.basename(archive)}'s NOTICES names no library`);
    }
    const libraries = (document.components || []).filter((c) => c.type === 'library');
    for (const family of families) {
        const component = libraries.find((c) => c.name === family);
        if (!component) {
            problems.push(`${path.basename(archive)}'s NOTICES names ${family}, of which the SBOM has no library component`);
        } else if (!licence_of(component)) {
            problems.push(`${family} has no licence in the SBOM`);
        } else if (component.purl ? !component.version : !component.description) {
            problems.push(`${family} has ${component.purl ? 'a package but no version' : 'neither a package nor a description of where it comes from'}`);
        }
    }
}

// The project's source tarball: each file it holds, with its SHA-256.
function check_source_tarball(archive, document, problems) {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), 'sbom-check-'));
    try {
        execFileSync('tar', ['-xzf', archive, '-C', folder]);
        const listed = new Map((document.components || []).map((c) => [c.name, ((c.hashes || [])[0] || {}).content]));
        let count = 0;
        const walk = (relative) => {
            for (const entry of fs.readdirSync(path.join(folder, relative), { withFileTypes: true })) {
                const name = relative ? `${relative}/${entry.name}` : entry.name;
                if (entry.isDirectory()) {
                    walk(name);
                } else if (entry.isFile()) {
                    count += 1;
                    const hash = sha256(fs.readFileSync(path.join(folder, name)));
                    if (listed.get(name) !== hash) {
                        problems.push(`${name}, in ${path.basename(archive)}, is ${listed.has(name) ? `listed with the SHA-256 ${listed.get(name)}, not its own ${hash}` : 'not listed'}`);
                    }
                }
            }
        };
        walk('');
        if (count === 0) {
            problems.push(`${path.basename(archive)} holds no file`);
        }
    } finally {
        fs.rmSync(folder, { recursive: true, force: true });
    }
}

// A .deb's shared libraries are Debian's; an .rpm's are the installing
// system's, of no named package.
function check_package(archive, document, problems) {
    const shared = (document.components || []).filter((c) => /\.so(\.|$)/.test(c.name));
    if (shared.length === 0) {
        problems.push(`the SBOM of ${path.basename(archive)} names no shared library that its program loads`);
    }
    for (const component of shared) {
        if (archive.endsWith('.deb') && !(component.purl || '').startsWith('pkg:deb/debian/')) {
            problems.push(`${component.name}, which the .deb's program loads, is of no Debian package: "${component.purl || ''}"`);
        }
        if (archive.endsWith('.rpm') && (component.purl || component.supplier)) {
            problems.push(`${component.name}, which the RPM's program loads from the system it is installed on, is given a package or supplier: ${JSON.stringify(component.purl || component.supplier)}`);
        }
    }
}

// In a release, what an SBOM names as published beside its file.
function check_published(file, document, problems) {
    const folder = path.dirname(file);
    const sums = fs.readFileSync(path.join(folder, 'SHA256SUMS'), 'utf8');
    const sources = [];
    for (const component of document.components || []) {
        for (const ancestor of (component.pedigree || {}).ancestors || []) {
            for (const reference of ancestor.externalReferences || []) {
                if (reference.type === 'distribution' && !/^[a-z]+:/.test(reference.url)) {
                    sources.push(reference.url);
                }
            }
        }
    }
    if (/-linux\.tar\.gz\.cdx\.json$/.test(file) && sources.length === 0) {
        problems.push('the static program\'s SBOM names no C library source published beside it');
    }
    for (const name of sources) {
        const named = [name];
        if (fs.existsSync(path.join(folder, name)) && name.endsWith('.dsc')) {
            const dsc = fs.readFileSync(path.join(folder, name), 'utf8');
            named.push(...[...(dsc.split('\nFiles:')[1] || '').matchAll(/^ [0-9a-f]{32} \d+ (\S+)$/gm)].map((m) => m[1]));
        }
        for (const published of named) {
            if (!fs.existsSync(path.join(folder, published))) {
                problems.push(`the SBOM names ${name} as published beside it, but ${published} is not in the release`);
            } else if (!sums.split('\n').some((line) => line.endsWith(`  ${published}`))) {
                problems.push(`${published}, named by the SBOM, is not in SHA256SUMS`);
            }
        }
    }
}

async function check(file, release) {
    const text = fs.readFileSync(file, 'utf8');
    const errors = await validator.validate(text);
    const problems = [];
    if (errors !== null) {
        problems.push(`not a valid CycloneDX 1.5 document: ${JSON.stringify(errors, null, 2)}`);
    }
    const document = JSON.parse(text);
    for (const expression of licence_expressions(document)) {
        try {
            parse_expression(expression);
        } catch (error) {
            problems.push(`"${expression}" is no SPDX licence expression: ${error.message}`);
        }
    }
    check_references(document, problems);
    check_licences(document, problems);
    const artefact = file.replace(/\.cdx\.json$/, '');
    if (artefact !== file && fs.existsSync(artefact)) {
        const hash = sha256(fs.readFileSync(artefact));
        if (((document.metadata.component.hashes || [])[0] || {}).content !== hash) {
            problems.push(`does not give ${path.basename(artefact)}'s SHA-256 as it is, ${hash}`);
        }
        const name = path.basename(artefact);
        if (/-(win64|web)\.zip$|-linux\.tar\.gz$/.test(name)) {
            check_program_archive(artefact, document, problems);
        } else if (/^degreeswapper-[^_]+\.tar\.gz$/.test(name)) {
            check_source_tarball(artefact, document, problems);
        } else if (/\.deb$|(?<!\.src)\.rpm$/.test(name)) {
            check_package(artefact, document, problems);
        }
    }
    if (release) {
        check_published(file, document, problems);
    }
    return problems;
}

async function main() {
    let files = process.argv.slice(2);
    const release = files[0] === '--release';
    if (release) {
        files = files.slice(1);
    }
    if (files.length === 0) {
        console.error('Usage: node tests/sbom_check.js [--release] SBOM...');
        process.exit(2);
    }
    let failed = false;
    for (const file of files) {
        const problems = await check(file, release);
        if (problems.length > 0) {
            failed = true;
            problems.forEach((problem) => console.log(`${file}: ${problem}`));
        } else {
            console.log(`${file}: valid CycloneDX 1.5, every licence expression valid SPDX, every reference resolved, what it holds as its file holds it`);
        }
    }
    process.exit(failed ? 1 : 0);
}

main();
