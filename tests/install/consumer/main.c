/* SPDX-License-Identifier: Apache-2.0 */
#include <KXScanCode.h>
#include <KXHostPlatform.h>

#include <stdio.h>

int main(void)
{
	KXLogSetSink(KX_LOG_SINK_NONE, NULL);
	if (sizeof(CodeInfoResult) != 1020 || sizeof(PointLocationInfo) != 368 || sizeof(Beta1thInfo) != 24)
		return 1;
	if (!GetCompileTime())
		return 1;
	printf("layout ok\n");
	return 0;
}
