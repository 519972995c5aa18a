#pragma once
// The maker's addresses. They are build settings (CMake cache variables), given to the
// model's sources as compile definitions.

#ifndef VOR_DEFAULT_SERVER_HOST
#error "VOR_DEFAULT_SERVER_HOST must be set by the build"
#endif
#ifndef VOR_SUPPORT_EMAIL
#error "VOR_SUPPORT_EMAIL must be set by the build"
#endif
#ifndef VOR_WEB_PAGE
#error "VOR_WEB_PAGE must be set by the build"
#endif
#ifndef VOR_WEB_PAGE_ZH
#error "VOR_WEB_PAGE_ZH must be set by the build"
#endif

// The update server always listens on this port.
#define VOR_SERVER_PORT "4197"
