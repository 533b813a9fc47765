# shellcheck shell=bash
# Sourced by the scripts that build a fresh Debian root (scripts/test-package.sh,
# scripts/test-minimal-root.sh): sets `mirror` to the mirror of the machine's apt configuration for
# the suite in `suite`, and exports apt's proxy, if it has one, as http_proxy for debootstrap and
# for apt inside the root. Returns 1, with a message, when apt knows no repository of that suite.
# shellcheck disable=SC2016,SC2154 # apt's own $(...) fields; `suite` is the caller's
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' 2>/dev/null |
  awk -v s="$suite" '$2 == s { print $1; exit }')
if [ -z "$mirror" ]; then
  echo "no $suite repository in the apt configuration (run apt-get update)" >&2
  return 1
fi
proxy=$(apt-config shell p Acquire::http::Proxy | sed -n "s/^p='\(.*\)'$/\1/p")
if [ -n "$proxy" ]; then
  export http_proxy=$proxy
fi
