// site: the page as the site ships it.
import { startPage } from './page.js';

startPage();
