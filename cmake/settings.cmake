# Built-in settings: CMake cache variables compiled into one generated header
# (orvo/builtin_settings.h). Each can be overridden at run time through the registry under its
# key, so also through the environment variable "ORVO_" plus the key in upper case.
set(ORVO_SETTING_LINES "")
function(orvo_setting_value key value)
  set(ORVO_SETTING_LINES "${ORVO_SETTING_LINES}    {\"${key}\", R\"orvo(${value})orvo\"},\n"
      PARENT_SCOPE)
endfunction()
function(orvo_setting var key default doc)
  set(${var} "${default}" CACHE STRING "${doc}")
  orvo_setting_value(${key} "${${var}}")
  set(ORVO_SETTING_LINES "${ORVO_SETTING_LINES}" PARENT_SCOPE)
endfunction()

# The build's version values; the version line prints them.
set(ORVO_VERSION "dev" CACHE STRING "Version label of the build")
set(ORVO_COMMIT "none" CACHE STRING "Source revision of the build")
set(ORVO_DATE "unknown" CACHE STRING "Build time, RFC 3339 in UTC")

# Control-plane hosts; outpost hosts are derived from them.
orvo_setting(ORVO_CONTROLPLANE_HOST_LOCAL controlplane-host-local
             "api-controlplane.stellarch.localhost" "Control-plane host of env local (port 9999)")
orvo_setting(ORVO_CONTROLPLANE_HOST_STAGING controlplane-host-staging
             "controlplane.staging.stellarch.example" "Control-plane host of env staging")
orvo_setting(ORVO_CONTROLPLANE_HOST_PRODUCTION controlplane-host-production
             "controlplane.stellarch.example" "Control-plane host of env production")

# Sign-in.
orvo_setting(ORVO_SIGNIN_ORIGIN signin-origin
             "https://signin.stellarch.example" "Origin of the browser sign-in domain")
orvo_setting(ORVO_OAUTH_CLIENT_ID oauth-client-id
             "0rv0publicclient0000000000" "Public OAuth client id of the tool")
orvo_setting(ORVO_SIGNIN_ORIGIN_STAGING signin-origin-staging
             "https://signin.staging.stellarch.example" "Client-credentials sign-in origin of staging")
orvo_setting(ORVO_SIGNIN_ORIGIN_PRODUCTION signin-origin-production
             "https://signin.stellarch.example" "Client-credentials sign-in origin of production")

# Cloud identity.
orvo_setting(ORVO_IDENTITY_POOL_ID identity-pool-id
             "eu-central-1:00000000-0000-4000-8000-000000000000" "Identity pool identifier")
orvo_setting(ORVO_USER_POOL_ID user-pool-id "eu-central-1_0rv0Pool0" "User pool identifier")
orvo_setting(ORVO_USER_POOL_HOST user-pool-host
             "cognito-idp.eu-central-1.amazonaws.com" "User-pool service host (issuer and key set)")

# Self-update.
orvo_setting(ORVO_RELEASE_BUCKET release-bucket "orvo-releases-example" "Release bucket")

# The platform's own shop domains (production, staging), left out where custom domains are offered.
orvo_setting(ORVO_SHOP_DOMAIN_SUFFIXES shop-domain-suffixes
             ".stellarch.example,.staging.stellarch.example"
             "Comma-separated suffixes of the platform's own shop domains")

# Images of the local tool containers; a site can pin them, e.g. by digest.
orvo_setting(ORVO_MYSQL_SHELL_IMAGE mysql-shell-image "mysql:lts" "Image of instance mysql-shell")
orvo_setting(ORVO_REDIS_SHELL_IMAGE redis-shell-image "redis:7.4.1" "Image of cache redis-cli")
orvo_setting(ORVO_ADMINER_IMAGE adminer-image "ghcr.io/adminerevo/adminerevo:latest"
             "Image of instance adminer")

# The platform operator's root certificate authority, PEM.
# A cache variable cannot hold line breaks, so the setting names the file.
set(ORVO_ROOT_CA_FILE ${CMAKE_CURRENT_LIST_DIR}/builtin-root-ca.pem CACHE FILEPATH
    "Built-in root certificate authority (PEM file)")
file(READ ${ORVO_ROOT_CA_FILE} ORVO_ROOT_CA)
orvo_setting_value(root-ca "${ORVO_ROOT_CA}")

configure_file(${CMAKE_CURRENT_LIST_DIR}/builtin_settings.h.in
               ${CMAKE_BINARY_DIR}/generated/orvo/builtin_settings.h @ONLY)
