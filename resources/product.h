// How the product names itself to Windows: in the version resource and in the list of installed
// programs. Plain macros: the resource script includes this file too.
#ifndef STARTER_PRODUCT_H
#define STARTER_PRODUCT_H

#define STARTER_PUBLISHER "Tarmelo Zabaweko"
#define STARTER_PRODUCT_NAME "Tarmelo Zabaweko Bazaro"

#endif
