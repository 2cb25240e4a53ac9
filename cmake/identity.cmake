# identity: the project's names on the web, fixed once for everything that mentions them (the
# package's maintainer, the metadata's screenshots, the page's share card and its link home).
# flamecube.org stands in for the project's address until it has one of its own.
set(FLAMECUBE_DOMAIN "flamecube.org")
set(FLAMECUBE_HOMEPAGE "https://${FLAMECUBE_DOMAIN}/")
