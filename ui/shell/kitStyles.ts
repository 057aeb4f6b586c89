// The component kit's full style sheet. The first screen (frame and login view) imports only the
// styles of the components it uses; every other view is loaded after this module (see router.ts),
// so views can use any kit component without importing its style.
import 'element-plus/dist/index.css'
