// The process-wide update configuration, the fetcher's use-secondary switch and its time limits. Byte-level, so
// code built natively can read the configuration too.
#include "update/fetcher.h"
#include "update/fetcher_rules.h"

#include "deployment.h"

int g_bUseSecondary = 0;

UpdateServers& GetUpdateServers() {
    static UpdateServers servers{STARTER_PRIMARY_BASE_URL, STARTER_SECONDARY_BASE_URL, STARTER_PRIMARY_HOST,
                                 STARTER_SECONDARY_HOST};
    return servers;
}

FetchLimits& GetFetchLimits() {
    static FetchLimits limits;
    return limits;
}
