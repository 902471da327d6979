// SPDX-License-Identifier: MIT
// Validates SBOMs as CycloneDX 1.5 JSON documents with CycloneDX's own
// validator, @cyclonedx/cyclonedx-library (its strict JSON schema, which
// also holds the SPDX licence identifiers), and parses every licence
// expression in them with spdx-expression-parse, the parser the SPDX
// licence list's own npm packages come with. Both are pinned in
// package.json. Any error fails, naming the file and what is wrong.
//
// Usage: node tests/sbom_check.js SBOM...
'use strict';

const fs = require('node:fs');
const path = require('node:path');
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

async function check(file) {
    const text = fs.readFileSync(file, 'utf8');
    const validator = new Validation.JsonStrictValidator(Spec.Version.v1dot5);
    const errors = await validator.validate(text);
    const problems = [];
    if (errors !== null) {
        problems.push(`not a valid CycloneDX 1.5 document: ${JSON.stringify(errors, null, 2)}`);
    }
    for (const expression of licence_expressions(JSON.parse(text))) {
        try {
            parse_expression(expression);
        } catch (error) {
            problems.push(`"${expression}" is no SPDX licence expression: ${error.message}`);
        }
    }
    return problems;
}

async function main() {
    const files = process.argv.slice(2);
    if (files.length === 0) {
        console.error('Usage: node tests/sbom_check.js SBOM...');
        process.exit(2);
    }
    let failed = false;
    for (const file of files) {
        const problems = await check(file);
        if (problems.length > 0) {
            failed = true;
            problems.forEach((problem) => console.log(`${file}: ${problem}`));
        } else {
            console.log(`${file}: valid CycloneDX 1.5, every licence expression valid SPDX`);
        }
    }
    process.exit(failed ? 1 : 0);
}

main();
