// SPDX-License-Identifier: MIT
// Makes the page an app to install and keep for use offline where the
// browser allows it, that is when the page came over HTTP(S): links its
// manifest, registers service_worker.js, which stores the folder's files,
// and lets a new deployment that it found take over once this page has
// loaded, saying so in the page's status line. Opened from file://, the
// page runs as it is and this does nothing.
'use strict';

(function () {

/* ===== New deployments ===== */

const update_ready = 'A new version is ready on the next opening.';

// The worker of a new deployment, installed (its store filled) while this
// page runs: told to take over, which it waits for, since it must not
// answer this page's requests before the page has loaded everything.
function take_over(worker, announce) {
    if (announce) {
        worker.addEventListener('statechange', () => {
            if (worker.state === 'activated')
                globalThis.degreeswapper_page.note(update_ready);
        });
    }
    worker.postMessage('take over');
}

// Follows a worker being installed until its store is filled.
function follow(worker, announce) {
    if (worker.state === 'installed') {
        take_over(worker, announce);
        return;
    }
    worker.addEventListener('statechange', () => {
        if (worker.state === 'installed')
            take_over(worker, announce);
    });
}

// A page that came from a store announces a new deployment; one that came
// from the network (the first visit, a reload that bypassed the store) is
// already the newest.
function watch(registration) {
    const announce = navigator.serviceWorker.controller !== null;
    if (registration.waiting)
        take_over(registration.waiting, announce);
    else if (registration.installing)
        follow(registration.installing, announce);
    registration.addEventListener('updatefound', () => follow(registration.installing, announce));
    // Offline the check fails, as it should: the stored deployment goes on.
    registration.update().catch(() => {});
}

/* ===== Loaded ===== */

// The worker in control keeps an old deployment's store until every page
// open says it has loaded all its files: one that was loading as a new
// deployment took over still gets its files from its own.
function tell_loaded() {
    if (navigator.serviceWorker.controller)
        navigator.serviceWorker.controller.postMessage('loaded');
}

function answer_when_loaded(event) {
    if (event.data !== 'loaded?' || event.ports.length === 0)
        return;
    if (document.readyState === 'complete')
        event.ports[0].postMessage('loaded');
    else
        window.addEventListener('load', () => event.ports[0].postMessage('loaded'));
}

/* ===== Start ===== */

// The manifest is linked here, not in the page: from file:// the browser
// would fetch it, be refused, and log that as an error.
if ('serviceWorker' in navigator && /^https?:$/.test(location.protocol)) {
    const manifest = document.createElement('link');
    manifest.rel = 'manifest';
    manifest.href = 'manifest.webmanifest';
    document.head.append(manifest);
    navigator.serviceWorker.addEventListener('message', answer_when_loaded);
    navigator.serviceWorker.startMessages();
    window.addEventListener('load', () => {
        // A host that refuses the worker leaves the page as online as before.
        navigator.serviceWorker.register('service_worker.js').then(watch, () => {});
        tell_loaded();
        navigator.serviceWorker.addEventListener('controllerchange', tell_loaded);
    });
}

})();
