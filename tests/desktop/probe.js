// Injected into the page by the desktop tests (quillmere --inject-script) after a prefix that
// defines PROBE = {onLoad: [action names], secrets: {...}}. Reports through console.log lines
// starting with "PROBE", which --console-to-stdout brings to the test.
(() => {
  const log = (...parts) => console.log(['PROBE', ...parts].join(' '));
  const invoke = (cmd, args) => window.webkit.messageHandlers.invoke.postMessage({ cmd, args });

  for (const name of ['navigate', 'navigate-with-params', 'trigger-text-select']) {
    window.addEventListener('host:' + name, (event) => log('event', name, JSON.stringify(event.detail)));
  }

  const actions = {
    // Where the user interface settles after start-up, and whether a view rendered there.
    async route() {
      const end = Date.now() + 15000;
      const rendered = () => document.querySelector('main > *') !== null;
      while (Date.now() < end && !rendered()) await new Promise((done) => setTimeout(done, 100));
      log('route', location.pathname, rendered() ? 'rendered' : 'empty');
    },
    async unknown() {
      try {
        await invoke('no_such_command', {});
        log('unknown answered');
      } catch (error) {
        log('unknown rejected', error.message);
      }
    },
    // What the quillmere scheme answers: a route without a file gets index.html (query ignored),
    // files come decompressed with a type by extension.
    async files() {
      const get = async (path) => {
        const response = await fetch(path);
        return { status: response.status, type: response.headers.get('content-type'), body: await response.text() };
      };
      const index = await get('/index.html');
      const route = await get('/search/deeper?q=1#frag');
      const script = await get(document.querySelector('script[src]').getAttribute('src'));
      const style = await get(document.querySelector('link[rel=stylesheet]').getAttribute('href'));
      log('files ' + JSON.stringify({
        index: [index.status, index.type, index.body.includes('<div id="app">')],
        route: [route.status, route.type, route.body === index.body],
        script: [script.status, script.type, script.body.length > 0],
        style: [style.status, style.type, style.body.length > 0],
      }));
    },
    // Pages may ask to close their window; this one must stay.
    close() {
      window.close();
      log('close called');
    },
    // Values are compared here so that no secret reaches the console.
    async secrets() {
      const { kept, keptValue, name, value } = PROBE.secrets;
      try {
        await invoke('secret_set', { name: kept, value: keptValue });
        await invoke('secret_set', { name, value });
        const read = await invoke('secret_get', { name });
        await invoke('secret_delete', { name });
        const afterDelete = await invoke('secret_get', { name });
        log('secrets read-matches=' + (read === value), 'after-delete=' + JSON.stringify(afterDelete));
      } catch (error) {
        log('secrets failed', error.message);
      }
    },
    // Asks for the exit, then keeps the page's thread busy so that only a host that does not wait
    // for the page can end on time.
    relaunch() {
      log('relaunch posting');
      invoke('exit_for_relaunch', {}).then(() => log('relaunch answered'));
      const end = Date.now() + 20000;
      while (Date.now() < end) { /* busy */ }
    },
  };

  window.addEventListener('host:navigate', (event) => {
    const match = /^\/probe\/(\w+)/.exec(event.detail);
    if (match && actions[match[1]]) actions[match[1]]();
  });
  window.addEventListener('load', async () => {
    log('loaded');
    for (const name of PROBE.onLoad) await actions[name]();
  });
})();
