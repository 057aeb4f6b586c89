// Reports the first paint of the page: the second animation frame after the window's load event,
// i.e. the first frame drawn once every script of the first screen has run.
window.addEventListener('load', () => {
  requestAnimationFrame(() => requestAnimationFrame(() => console.log('first-paint')));
});
